#pragma once
// A headless game with the album open, and the album's parts by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/album/Detail.h"
#include "game/album/Led.h"
#include "game/album/Pagina.h"
#include "game/album/Trovary.h"
#include "game/core/GameManager.h"
#include "game/creatures/Animal.h"
#include "game/stage/StageNumbers.h"
#include "support/TestGame.h"

namespace album_test {

inline const engine::Color kWhite = engine::Color::rgba8(255, 255, 255, 255);
inline const engine::Color kGrey = engine::Color::rgba8(70, 70, 70, 255);
inline const engine::Color kBlack = engine::Color::rgba8(0, 0, 0, 255);

struct AlbumFixture : ::testing::Test {
  testing_support::TestGame g;

  AlbumFixture() { g.step(); }

  // What the play scene writes when the player reveals an animal.
  void Reveal(const std::string& name, int times = 1) {
    g.prefs().setString(name, "true");
    g.prefs().setInt("QTD" + name, times);
  }
  // Loads the album and runs its first frame, in which the scene starts.
  void Open() {
    ASSERT_TRUE(g.load("Trovary"));
    ASSERT_EQ(g.world().sceneName(), "Trovary");
    g.step();
  }
  // Long enough for the opening fade (about 0.7 s).
  void WaitForFade() { g.advance(1.0); }

  engine::GameObject& Obj(const std::string& name) {
    auto* o = g.findAny(name);
    EXPECT_NE(o, nullptr) << name;
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  engine::SpriteRenderer& Sprite(const std::string& name) {
    auto* sr = Obj(name).getComponent<engine::SpriteRenderer>();
    if (!sr) throw std::runtime_error("no sprite on " + name);
    return *sr;
  }
  engine::Color ColorOf(const std::string& name) { return Sprite(name).color; }
  game::Trovary& TheAlbum() { return *Obj("Trovary").getComponent<game::Trovary>(); }
  game::Detail& DetailOf(int slot) { return *Obj(Slot(slot)).getComponent<game::Detail>(); }
  int Page() { return Obj("Pagina1").getComponent<game::Pagina>()->numPagina; }
  int Digit(const std::string& name) { return Obj(name).getComponent<game::StageNumbers>()->numeroEscolhido; }
  std::vector<int> Digits(const std::string& prefix, int count) {
    std::vector<int> out;
    for (int k = 1; k <= count; ++k) out.push_back(Digit(prefix + std::to_string(k)));
    return out;
  }
  static void ExpectNear(const engine::Vec3& a, const engine::Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
  }
  static std::string Slot(int i) { return "ZibbetGrupo" + std::to_string(i); }
  const std::vector<std::string>& Catalogue() { return TheAlbum().listAnimalsFull; }
  // Album place (from 1) of an animal.
  int PlaceOf(const std::string& name) {
    const auto& all = Catalogue();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == name) return static_cast<int>(i) + 1;
    ADD_FAILURE() << name << " is not in the catalogue";
    return 0;
  }
  void GoToPage(int page) {
    while (Page() < page) ASSERT_EQ(g.press("ButtonRight"), "ButtonRight");
    while (Page() > page) ASSERT_EQ(g.press("ButtonLeft"), "ButtonLeft");
  }
  // Runs fixed ticks until `done` holds, for at most `seconds`; false when it never did.
  template <class F>
  bool WaitUntil(F done, double seconds = 5.0) {
    const int ticks = static_cast<int>(std::ceil(seconds * 60 - 1e-9));
    for (int tick = 0; tick < ticks; ++tick) {
      if (done()) return true;
      g.step();
    }
    return done();
  }
};

}  // namespace album_test
