#pragma once
// Plays the real play scene headless, the way a player taps it, and checks every strike.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/breaking_tools/ItemBreaker.h"
#include "game/core/GameManager.h"
#include "game/creatures/Animal.h"
#include "game/stage/BigEgg.h"
#include "game/stage/SmallEgg.h"
#include "game/stage/StageNumbers.h"
#include "platform/engine/Lookup.h"
#include "platform/services/Preferences.h"
#include "support/TestGame.h"

namespace stage_test {

using testing_support::TestGame;

// Frames of 1/60 s that a phase may take before the test calls it stuck.
constexpr int kStrikeFrames = 240;
constexpr int kSettleFrames = 600;

class StagePlayer {
 public:
  explicit StagePlayer(TestGame& g) : g_(g) {}

  engine::World& world() { return g_.world(); }
  game::BigEgg* egg() {
    auto* o = world().findAny("BigEgg");
    return engine::componentOf<game::BigEgg>(o);
  }
  game::ItemBreaker* tool() {
    auto* o = world().findAny("ItemBreaker");
    return engine::componentOf<game::ItemBreaker>(o);
  }
  game::SmallEgg* small(const std::string& name) {
    auto* o = world().findAny(name);
    return engine::componentOf<game::SmallEgg>(o);
  }
  std::string eggLayer() {
    return world().findAny("BigEgg")->getComponent<engine::SpriteRenderer>()->sortingLayer;
  }

  // Steps frames until `done` holds; false when `limit` frames pass first.
  bool stepUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      g_.step();
    }
    return done();
  }

  // Loads the play scene and waits for the fade-in and, on ordinary stages, the hammer.
  void enter() {
    ASSERT_TRUE(g_.load("Gameplay"));
    ASSERT_NE(egg(), nullptr);
    ASSERT_TRUE(stepUntil([&] { return !egg()->showPanelBlack; }, kSettleFrames));
    if (!egg()->faseGolden && !egg()->PanelVisible()) {
      ASSERT_TRUE(stepUntil([&] { return egg()->hammerVisible; }, kSettleFrames));
    }
  }

  bool readyForStrike() {
    auto* e = egg();
    auto* t = tool();
    return !e->moveEgg && !e->jumping && !e->jump && e->horaOpenEgg == 0 && t && !t->move &&
           world().findAny("ItemBreaker")->activeSelf() && eggLayer() == "Egg";
  }

  // One press on the egg and everything it sets going; checks that the strike reached the
  // egg, was counted with the tool's strength and that the tool came back to rest.
  void strike() {
    auto* e = egg();
    ASSERT_TRUE(stepUntil([&] { return readyForStrike(); }, kSettleFrames)) << "egg never came to rest";
    int before = e->qtdeClicks;
    int open = e->qtdeClicksOpen;
    ASSERT_EQ(g_.press("BigEgg"), "BigEgg");
    ASSERT_TRUE(tool()->move) << "the press started no strike";
    ASSERT_TRUE(stepUntil([&] { return !tool()->move; }, kStrikeFrames)) << "the strike never came back";
    ASSERT_TRUE(stepUntil(
        [&] { return e->qtdeClicks != before || e->horaOpenEgg > 0 || eggLayer() != "Egg"; }, kSettleFrames))
        << "the strike was not counted";
    int expected = e->faseGolden ? before + e->power : std::min(before + e->power, open);
    ASSERT_EQ(e->qtdeClicks, expected);
    ++strikes;
    EXPECT_EQ(tool()->transform().position().x, tool()->posXIni);
    EXPECT_EQ(tool()->transform().position().y, tool()->posYIni);
  }

  // Strikes until the egg bursts into its silhouette.
  void openEgg() {
    auto* e = egg();
    int guard = 0;
    while (e->qtdeClicks < e->qtdeClicksOpen || (e->faseGolden && e->qtdeClicks < e->qtdeClicksGoldenTotal)) {
      strike();
      if (testing::Test::HasFatalFailure()) return;
      ASSERT_LT(++guard, 200);
    }
    ASSERT_TRUE(stepUntil([&] { return eggLayer() == "Default" && e->isBlack && e->horaEfeito > 0; }, 2000))
        << "the egg never burst";
  }

  // The tap that reveals the creature, once the silhouette has shown long enough.
  void reveal() {
    auto* e = egg();
    ASSERT_TRUE(
        stepUntil([&] { return world().time() - e->horaEfeito > e->tempoBlack + 0.02; }, kSettleFrames));
    g_.press("BigEgg");
    ASSERT_FALSE(e->isBlack) << "the reveal tap did nothing";
    revealed = e->animalClass->animalChoosed;
  }

  // The tap after the reveal, once the voice time has passed and the coins have landed.
  void moveOn() {
    auto* e = egg();
    auto* gm = game::GameManager::instance();
    ASSERT_TRUE(stepUntil(
        [&] {
          double since = world().time() - e->horaEfeito;
          return !gm->flyingCoins && (since > 3.02 || since > e->animalClass->timeEffect + 0.02);
        },
        kSettleFrames * 2));
    g_.press("BigEgg");
    if (world().sceneName() != "Gameplay") return;  // a bonus egg leaves for the videos
    ASSERT_EQ(egg()->horaEfeito, 0) << "the tap did not clear the reveal";
  }

  // Plays one egg from its first press to the tap after its reveal.
  void playEgg() {
    openEgg();
    if (testing::Test::HasFatalFailure()) return;
    reveal();
    if (testing::Test::HasFatalFailure()) return;
    moveOn();
  }

  // Plays eggs until the stage panel shows.
  void playStage() {
    int guard = 0;
    while (!egg()->PanelVisible()) {
      playEgg();
      if (testing::Test::HasFatalFailure()) return;
      ASSERT_LT(++guard, 11);
    }
  }

  // Presses Play on the stage panel until the next stage loads.
  void pressPlay() {
    ASSERT_TRUE(egg()->PanelVisible());
    const uint64_t panelScene = world().findAny("BigEgg")->id();
    g_.press("ButtonPlay");
    ASSERT_TRUE(
        stepUntil([&] { return world().findAny("BigEgg") && world().findAny("BigEgg")->id() != panelScene; },
                  kSettleFrames))
        << "Play loaded nothing";
    g_.step();  // the new scene starts
  }

  int strikes = 0;
  std::string revealed;

 private:
  TestGame& g_;
};

}  // namespace stage_test
