/*
 * Checks the falling leaves, the interval at which they spawn, the white circle's flash and the
 * leaf shower's rate and sound. The leaf tests clone one still source leaf, because copies drift,
 * fall and are destroyed below the view while the source stays where it is. Random picks are
 * checked by counting them over 600 leaves, and timed effects by stepping ticks and comparing with
 * exact values.
 */
#include <gtest/gtest.h>

#include "game/effects/CircleWhite.h"
#include "game/effects/Folha.h"
#include "game/effects/Leaves.h"
#include "game/effects/Spawner.h"
#include "support/SmallWorld.h"

namespace {

// Stages 1 to 5 give fixed intervals whatever the current one is: stage 1 turns 0.1 into 0.5. For
// 6, 0 and the fractional 2.5 the expected result is the current interval passed in.
TEST(Spawner, IntervalByLeafStage) {
  struct Case {
    float etapa, current, interval;
  } cases[] = {{1, 0.1f, 0.5f},  {2, 0.5f, 0.35f},  {3, 0.5f, 0.25f},  {4, 0.5f, 0.15f},
               {5, 0.5f, 0.05f}, {6, 0.05f, 0.05f}, {0, 0.35f, 0.35f}, {2.5f, 0.25f, 0.25f}};
  for (auto& c : cases)
    EXPECT_FLOAT_EQ(game::Spawner::IntervalFor(c.etapa, c.current), c.interval) << c.etapa;
}

// The camera stands at x 1.5, not 0, so a leaf that measured its side from the world's origin
// would fail the drift cases.
const char* kLeafScene = R"([
  {"name": "Main Camera", "tag": "MainCamera", "position": [1.5, 0, -10],
   "components": [{"type": "Camera"}, {"type": "CameraScript"}]},
  {"name": "Folha", "position": [1.5, 6, 0],
   "components": [{"type": "SpriteRenderer"}, {"type": "Rigidbody2D"},
                  {"type": "Folha", "settings": {"folha1": "Sprites/Effects/Leaf1",
                   "folha2": "Sprites/Effects/Leaf2", "folha3": "Sprites/Effects/Leaf3"}}]},
  {"name": "Folhas"}
])";

struct LeafTest : ::testing::Test {
  testing_support::SmallWorld sw;
  void SetUp() override {
    sw.scene(kLeafScene);
    sw.ticks(1);
  }
  game::Folha* copyAt(float x) {
    auto* copy = sw.w().clone(*sw.obj("Folha"), sw.obj("Folhas"));
    copy->name = "Folha(Clone)";
    copy->transform.setPosition(x, 6, 0);
    auto* leaf = copy->getComponent<game::Folha>();
    // Must come after the copy is placed, since the start x and the drift direction are taken from
    // where the leaf stands.
    leaf->DefinePosicao();
    return leaf;
  }
};

TEST_F(LeafTest, DriftsAwayFromTheScreenCentre) {
  // The dividing line is the camera's x. A leaf at 1.5 or to its left drifts right, and one at
  // 1.51 or beyond drifts left, so the copies at -3 and 4 both move towards the middle.
  struct Case {
    float x;
    bool right;
  } cases[] = {{1.5f, true}, {1.49f, true}, {1.51f, false}, {-3, true}, {4, false}};
  for (auto& c : cases) {
    auto* leaf = copyAt(c.x);
    EXPECT_EQ(leaf->rightDirection, c.right) << c.x;
    EXPECT_FLOAT_EQ(leaf->posXInicial, c.x);
    float x0 = leaf->transform().position().x, a0 = leaf->angle;
    sw.ticks(1);
    float dx = leaf->transform().position().x - x0;
    // A leaf moves 0.03 or 0.06 a tick, and either speed is accepted. The angle turns 0.8 a tick
    // against the sign of the drift, so a leaf going right turns by -0.8.
    EXPECT_TRUE(std::abs(std::abs(dx) - 0.03f) < 1e-4 || std::abs(std::abs(dx) - 0.06f) < 1e-4) << dx;
    EXPECT_EQ(dx > 0, c.right);
    EXPECT_NEAR(leaf->angle - a0, c.right ? -0.8f : 0.8f, 1e-4);
  }
}

TEST_F(LeafTest, CopiesFallAndTheSourceStaysPut) {
  auto* leaf = copyAt(0);
  sw.ticks(1);
  auto* body = leaf->getComponent<engine::Rigidbody2D>();
  EXPECT_TRUE(body->gravityScale == 0.1f || body->gravityScale == 0.2f);
  float y0 = leaf->transform().position().y;
  sw.ticks(25);
  EXPECT_LT(leaf->transform().position().y, y0);

  auto* source = sw.obj("Folha");
  EXPECT_EQ(source->getComponent<engine::Rigidbody2D>()->gravityScale, 0.0f);
  EXPECT_EQ(source->transform.position(), engine::Vec3(1.5f, 6, 0));
}

// Nothing collects below the screen: a copy that has wholly left the bottom of the camera's view
// (y -7 here) is destroyed, so a long shower does not pile up leaves nobody sees.
TEST_F(LeafTest, CopiesThatFellBelowTheViewAreDestroyed) {
  // Without a collider the position itself is compared with the view's bottom at -7. With the 0.6
  // box the top edge is 0.3 higher: at -7.2 it is at -6.9 and still in view, at -7.4 it is at -7.1
  // and gone.
  struct Case {
    float y;
    bool box;  // a 0.6 box collider: its top edge is what must leave the view
    bool gone;
  } cases[] = {{-6.5f, false, false},
               {-7.5f, false, true},
               {-7.2f, true, false},
               {-7.4f, true, true},
               {-300, false, true}};
  for (auto& c : cases) {
    auto* leaf = copyAt(0);
    if (c.box) leaf->gameObject().addComponent<engine::BoxCollider2D>().size = {0.6f, 0.6f};
    // Takes the body out of the physics so that the leaf stays at the height under test instead of
    // falling on.
    leaf->getComponent<engine::Rigidbody2D>()->simulated = false;
    leaf->transform().setPosition(0, c.y, 0);
    // Taken while the leaf still exists. After the ticks it may point to a destroyed object, so it
    // is only handed to alive() and not followed.
    engine::GameObject* o = &leaf->gameObject();
    sw.ticks(2);
    EXPECT_EQ(!sw.w().alive(o), c.gone) << c.y << (c.box ? " with a box" : "");
  }
  // The still source leaf is never taken, wherever it is.
  sw.obj("Folha")->transform.setPosition(0, -50, 0);
  sw.ticks(2);
  EXPECT_TRUE(sw.w().alive(sw.obj("Folha")));
}

TEST(Folha, PictureGravityAndAngleOdds) {
  testing_support::SmallWorld sw(11);
  std::string objects = "[";
  for (int i = 0; i < 600; ++i)
    objects += std::string(i ? "," : "") +
               R"({"name": "L", "components": [{"type": "SpriteRenderer"}, {"type": "Rigidbody2D"},
                  {"type": "Folha", "settings": {"folha1": "a", "folha2": "b", "folha3": "c"}}]})";
  sw.scene(objects + "]");
  std::map<std::string, int> pictures;
  // Looking up a float key needs the very same value, so 0.1f matches only leaves that were given
  // exactly 0.1f. A value no leaf has counts as 0 and fails its check.
  std::map<float, int> gravities, angles;
  // No tick has run yet, so the picks counted here are made while the scene is being created.
  sw.w().forEachObject(false, [&](engine::GameObject& o) {
    ++pictures[o.getComponent<engine::SpriteRenderer>()->spritePath()];
    ++gravities[o.getComponent<engine::Rigidbody2D>()->gravityScale];
    ++angles[o.getComponent<game::Folha>()->angle];
  });
  // Each tolerance in this group is more than three standard deviations wide: for 198 of 600 one
  // deviation is about 11.5, against 40 allowed.
  EXPECT_NEAR(pictures["a"], 198, 40);  // 33 %
  EXPECT_NEAR(pictures["b"], 265, 40);  // 44 %
  EXPECT_NEAR(pictures["c"], 137, 40);  // 23 %
  EXPECT_NEAR(gravities[0.1f], 300, 45);
  EXPECT_NEAR(gravities[0.2f], 300, 45);
  EXPECT_NEAR(angles[90], 150, 35);   // 1/4
  EXPECT_NEAR(angles[180], 225, 40);  // 3/4 * 1/2
  EXPECT_NEAR(angles[270], 169, 35);  // 3/8 * 3/4
  EXPECT_NEAR(angles[0], 56, 25);     // 3/8 * 1/4
}

TEST(CircleWhite, FlashAndFade) {
  testing_support::SmallWorld sw;
  sw.scene(R"([{"name": "CircleWhite", "components": [{"type": "SpriteRenderer"},
                 {"type": "CircleWhite", "settings": {"posX": 1, "posY": 2}}]}])");
  auto* circle = sw.comp<game::CircleWhite>("CircleWhite");
  auto* sr = sw.obj("CircleWhite")->getComponent<engine::SpriteRenderer>();
  EXPECT_EQ(circle->colorPanelWhite, engine::Color(1, 1, 1, 1));
  sw.ticks(1);
  EXPECT_FALSE(sw.obj("CircleWhite")->activeSelf());

  circle->ShowWithFade(true);
  EXPECT_TRUE(sw.obj("CircleWhite")->activeSelf());
  EXPECT_EQ(sw.obj("CircleWhite")->transform.position(), engine::Vec3(1, 2, 0));
  // Two ticks take alpha from 1 to 0.2, about 0.4 a tick. A third step would go below zero, so
  // that tick ends the fade and hides the object.
  sw.ticks(2);
  EXPECT_NEAR(sr->color.a, 0.2f, 1e-5);
  EXPECT_TRUE(sw.obj("CircleWhite")->activeSelf());
  sw.ticks(1);
  EXPECT_FALSE(circle->showWithFade);
  EXPECT_FALSE(sw.obj("CircleWhite")->activeSelf());

  circle->SortingLayerName("");
  EXPECT_EQ(sr->sortingLayer, "Default");
  circle->SortingLayerName("Effect");
  EXPECT_EQ(sr->sortingLayer, "Effect");
  circle->ShowWithoutFade(true);
  // The earlier fade leaves no trace: this call sets the colour afresh, with alpha 150 of 255.
  EXPECT_EQ(sr->color, engine::Color::rgba8(255, 255, 255, 150));
  EXPECT_EQ(sr->sortingOrder, 15);
  sw.ticks(5);
  EXPECT_EQ(sr->color, engine::Color::rgba8(255, 255, 255, 150));  // no fade without the fade flag

  // alpha counts from 0 to 255 and is rounded, not cut: 127.6 gives 128. Values above the range,
  // such as 900, end at full opacity.
  circle->alpha = 127.6f;
  circle->ResetColor();
  EXPECT_EQ(circle->colorPanelWhite, engine::Color::rgba8(255, 255, 255, 128));
  circle->alpha = 900;
  circle->ResetColor();
  EXPECT_EQ(circle->colorPanelWhite.a, 1.0f);
}

TEST(Leaves, LevelStepsSetTheRateAndRustleAboveOne) {
  testing_support::SmallWorld sw;
  sw.wav("Sounds/Effects/Rustle", 1.0);
  sw.scene(R"([{"name": "SpawnLeaves", "components": [
                 {"type": "AudioSource", "settings": {"clip": "Sounds/Effects/Rustle"}}, {"type": "Leaves"}],
               "children": [{"name": "ParticlesLeaves",
                             "components": [{"type": "ParticleSystem", "settings": {"emissionRate": 1}}]}]}])");
  auto* leaves = sw.comp<game::Leaves>("SpawnLeaves");
  // Points into the live component, so each step below reads the rate that SetQtdLeaves has just
  // written.
  auto* rate = &sw.obj("ParticlesLeaves")->getComponent<engine::ParticleSystem>()->emissionRate;
  auto* sound = sw.obj("SpawnLeaves")->getComponent<engine::AudioSource>();
  // The rate follows the level, but the rustle needs a change to a level above 1. Going from 1 to
  // 2 rustles, a second 2 does not, 10 down to 1 does not, and 0 up to 5 does.
  struct Step {
    int level;
    float rate;
    bool rustles;
  } steps[] = {{1, 1, false}, {2, 2, true},  {2, 2, false}, {3, 3, true}, {10, 10, true},
               {1, 1, false}, {0, 0, false}, {0, 0, false}, {5, 5, true}};
  for (auto& s : steps) {
    // Silences the previous step's rustle, which would otherwise still be playing and hide a step
    // that starts none.
    sound->stop();
    leaves->SetQtdLeaves(s.level);
    EXPECT_FLOAT_EQ(*rate, s.rate) << s.level;
    EXPECT_EQ(sound->isPlaying(), s.rustles) << s.level;
    EXPECT_EQ(leaves->levelLeaves, s.level);
  }
  // Without a stage controller there is no golden stage: the shower hides before its first frame.
  sw.ticks(1);
  EXPECT_FALSE(sw.obj("SpawnLeaves")->activeSelf());
}

}  // namespace
