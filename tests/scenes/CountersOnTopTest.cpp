// Nothing the play scene drops in from the top covers its counters: the double-speed notice
// slides out from under the top bar, golden-stage leaves fall behind it, and with the counters
// put away (the stage panel, golden and bonus stages) no empty plate is left up there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "support/TestGame.h"

namespace {

using testing_support::TestGame;

bool isCounter(const engine::GameObject* o) {
  for (; o; o = o->parent())
    if (o->name == "GameLevels" || o->name == "GameCoins" || o->name == "GameGems" || o->name == "ButtonHome")
      return true;
  return false;
}

// Where each drawable object stands in the draw list (back to front), by name prefix.
struct Drawn {
  size_t firstCounter = SIZE_MAX, lastOf = 0;
  int found = 0;
};

Drawn drawnBefore(engine::World& w, const std::string& prefix) {
  Drawn d;
  const auto list = w.drawList();
  for (size_t i = 0; i < list.size(); ++i) {
    const engine::GameObject* o = list[i].object;
    if (isCounter(o)) d.firstCounter = std::min(d.firstCounter, i);
    if (o->name.rfind(prefix, 0) == 0) {
      d.lastOf = std::max(d.lastOf, i);
      ++d.found;
    }
  }
  return d;
}

void enterStage(TestGame& g, int stage) {
  g.step();
  g.prefs().setInt("STAGE", stage);
  ASSERT_TRUE(g.load("Gameplay"));
}

TEST(CountersOnTop, TheDoubleSpeedNoticeSlidesUnderTheTopBar) {
  TestGame g;
  enterStage(g, 3);
  for (int i = 0; i < 300 && !g.find("TextDoubleVelocity"); ++i) g.step();
  ASSERT_TRUE(g.find("TextDoubleVelocity")) << "no notice in the first five seconds";
  Drawn d = drawnBefore(g.world(), "TextDoubleVelocity");
  ASSERT_EQ(d.found, 1);
  EXPECT_LT(d.lastOf, d.firstCounter) << "the notice is drawn over the counters";
}

TEST(CountersOnTop, GoldenLeavesFallBehindTheTopBar) {
  TestGame g;
  enterStage(g, 10);
  g.advance(2.0);
  for (int i = 0; i < 40; ++i) g.press("BigEgg");
  g.advance(1.0);
  Drawn leaves = drawnBefore(g.world(), "Folha");
  ASSERT_GT(leaves.found, 1) << "no leaf is falling";
  EXPECT_LT(leaves.lastOf, leaves.firstCounter) << "a leaf is drawn over the counters";
  Drawn shower = drawnBefore(g.world(), "ParticlesLeaves");
  ASSERT_GT(shower.found, 0) << "no particle of the leaf shower";
  EXPECT_LT(shower.lastOf, shower.firstCounter) << "the leaf shower is drawn over the counters";
}

// With every counter put away, nothing but the home button is left in the top bar's band.
TEST(CountersOnTop, NoEmptyPlateIsLeftWhenTheCountersGo) {
  TestGame g;
  enterStage(g, 3);
  g.advance(3.0);
  for (const char* name : {"GameLevels", "GameCoins", "GameGems"})
    if (auto* o = g.findAny(name)) o->setActive(false);
  std::set<std::string> inTheBand;
  for (const auto& d : g.world().drawList()) {
    if (d.kind != engine::Drawable::Kind::Sprite || isCounter(d.object)) continue;
    auto* sr = static_cast<const engine::SpriteRenderer*>(d.component);
    if (!sr->sprite() || sr->color.a <= 0) continue;
    engine::Vec3 p = d.object->transform.position();
    float half = 0.5f * sr->sprite()->worldHeight() * std::fabs(d.object->transform.lossyScale().y);
    // The bar's band: 5.4 ± its counters' half height; the play area spans about y -8 ... 6.
    if (p.y - half < 5.75f && p.y + half > 5.05f && std::fabs(p.x) < 4) inTheBand.insert(d.object->name);
  }
  inTheBand.erase("Background");  // the scenery behind everything
  EXPECT_TRUE(inTheBand.empty()) << "left in the top bar: " << *inTheBand.begin();
}

}  // namespace
