#pragma once
// Shared set-up of the menu tests: a headless game on its menu, and small lookups.
#include <gtest/gtest.h>

#include <string>

#include "game/core/GameManager.h"
#include "game/menu/Splash.h"
#include "platform/backends/ScriptedDevice.h"
#include "support/TestGame.h"

namespace menu_test {

using testing_support::TestGame;

// Frames for "Loading" to hand over, the menu to start and the consent routine's frame to pass.
inline void EnterMenu(TestGame& g) { g.step(3); }

// A game whose player answered the consent question before, on its menu.
inline void EnterMenuAnswered(TestGame& g, const std::string& answer = "0") {
  g.prefs().setString("GDPR", answer);
  EnterMenu(g);
}

inline game::Splash& SplashOf(TestGame& g) {
  auto* bg = g.findAny("Background");
  EXPECT_NE(bg, nullptr);
  return *bg->getComponent<game::Splash>();
}

inline game::GameManager& Manager(TestGame& g) { return *g.world().instance<game::GameManager>(); }

inline platform::ScriptedDevice& Device(TestGame& g) { return *g.app().scriptedDevice(); }

// Live objects of that name, active or not.
inline int CountNamed(TestGame& g, const std::string& name) {
  int n = 0;
  g.world().forEachObject(false, [&](engine::GameObject& o) {
    if (o.name == name && !o.destroyed()) ++n;
  });
  return n;
}

inline float AlphaOf(engine::GameObject* o) { return o->getComponent<engine::SpriteRenderer>()->color.a; }

// Steps until `done` holds or `maxFrames` have run; true when it held.
template <class Pred>
bool StepUntil(TestGame& g, Pred done, int maxFrames = 600) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    g.step();
  }
  return done();
}

}  // namespace menu_test
