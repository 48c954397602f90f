// The coins, the leaf shower and the coins panel in the real play scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "game/core/GameManager.h"
#include "game/currency/GameCoins.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "game/effects/Leaves.h"
#include "game/stage/BigEgg.h"
#include "game/stage/StageNumbers.h"
#include "platform/services/Preferences.h"
#include "support/TestGame.h"

namespace {

using testing_support::TestGame;

// The egg pointer is null until enter() has loaded the play scene, so each test calls that before
// using it.
struct GameplayTest : ::testing::Test {
  TestGame g;
  game::BigEgg* egg = nullptr;

  // The stage number is stored before the scene loads, as the scene is set up for it. The wait
  // then lets the opening black panel go, for at most 600 frames, or 10 s at 60 frames a second.
  void enter(int stage) {
    g.step(2);
    g.prefs().setInt("STAGE", stage);
    ASSERT_TRUE(g.load("Gameplay"));
    egg = g.findAny("BigEgg")->getComponent<game::BigEgg>();
    ASSERT_TRUE(until([&] { return !egg->showPanelBlack; }, 600));
  }
  // Tests the condition before each frame and once more at the end, so one that already holds
  // costs no frame. It runs once per frame, which lets a condition gather data as it goes.
  bool until(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) g.step();
    return done();
  }
  // Leaves seen so far: a leaf that fell out of sight is destroyed, so count each one once.
  int leaves() {
    g.world().forEachObject(true, [&](engine::GameObject& o) {
      if (o.name == "Folha(Clone)") leavesSeen.insert(o.id());
    });
    return static_cast<int>(leavesSeen.size());
  }
  void advanceWatchingLeaves(double seconds) {
    // Taking off 1e-9 keeps rounding in the summed frame times from adding an extra frame.
    double end = g.world().time() + seconds - 1e-9;
    while (g.world().time() < end) {
      // Counts after every frame, so that a leaf is recorded before it can fall out of sight and
      // be destroyed.
      g.step();
      leaves();
    }
  }
  std::set<uint64_t> leavesSeen;
  std::string coinDigits() {
    std::string s;
    // Thousands first, units last; the fifth digit is not read.
    for (int k = 4; k >= 1; --k)
      s += std::to_string(
          g.findAny("CoinNumber" + std::to_string(k))->getComponent<game::StageNumbers>()->numeroEscolhido);
    return s;
  }
};

TEST_F(GameplayTest, PaidCoinsFlyToTheCounterAndCountOnArrival) {
  g.prefs().setInt("TOTALCOINS", 40);
  enter(3);
  auto* gm = game::GameManager::instance();
  egg->CreateCoins(3, g.findAny("BigEgg"));
  EXPECT_TRUE(gm->flyingCoins);
  // The stage's own tally takes the whole payment at once, while TOTALCOINS waits for the arrivals
  // and ends at 40 + 3.
  EXPECT_EQ(g.prefs().getInt("QTDCOINSGAMEPLAY"), 3);
  int seenMax = 0;
  ASSERT_TRUE(until(
      [&] {
        seenMax = std::max(seenMax, static_cast<int>(g.world().findAllWithTag("Coin").size()));
        return !gm->flyingCoins;
      },
      600));
  EXPECT_GE(seenMax, 1);
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), 43);
  EXPECT_EQ(coinDigits(), "0043");
  EXPECT_TRUE(g.world().findAllWithTag("Coin").empty());
}

TEST_F(GameplayTest, OrdinaryStagesHaveNoLeaves) {
  enter(3);
  EXPECT_FALSE(g.findAny("SpawnLeaves")->activeSelf());
  g.advance(2);
  EXPECT_EQ(leaves(), 0);
}

TEST_F(GameplayTest, GoldenStageLeavesFallFasterAndStopAtTheLastHit) {
  enter(10);
  ASSERT_TRUE(egg->faseGolden);
  ASSERT_TRUE(g.findAny("SpawnLeaves")->activeSelf());
  // Sets the leaf step by hand instead of hitting the egg, to pick the interval directly.
  egg->etapaFolhas = 1;
  int before = leaves();
  advanceWatchingLeaves(3);
  int slow = leaves() - before;
  EXPECT_NEAR(slow, 6, 1);  // one every 0.5 s

  egg->etapaFolhas = 5;
  before = leaves();
  advanceWatchingLeaves(3);
  int fast = leaves() - before;
  // With fixed ticks of 0.02 s, 0.05 s is reached on the third tick, so the real gap is 0.06 s and
  // 3 s give 50 leaves, not 60.
  EXPECT_NEAR(fast, 50, 3);  // one every 0.05 s, at most one a fixed tick: every third tick

  egg->etapaFolhas = 6;  // keeps the last interval
  before = leaves();
  advanceWatchingLeaves(3);
  EXPECT_NEAR(leaves() - before, 50, 3);

  // Matching the clicks to the stage's number has the effect of the last hit.
  egg->qtdeClicks = egg->numeroFase;
  g.step(2);
  EXPECT_FALSE(g.findAny("SpawnLeaves")->activeSelf());
  // Leaves still falling were counted already, so only a new one could raise the number.
  before = leaves();
  advanceWatchingLeaves(2);
  EXPECT_EQ(leaves(), before);
}

TEST_F(GameplayTest, ClosingTheCoinsPanelLeadsToTheStagePanelAndEndsTheGoldenStage) {
  enter(10);
  auto* panelObject = g.findAny("PanelCoinsGameplay");
  ASSERT_NE(panelObject, nullptr);
  auto* panel = panelObject->getComponent<game::PanelCoinsGameplay>();
  EXPECT_FALSE(panelObject->activeSelf());
  g.prefs().setInt("QTDCOINSGAMEPLAY", 12);
  panel->TurnVisible(true);
  // The close button appears 2.5 s after opening, so 2.6 s is just enough.
  g.advance(2.6);
  ASSERT_TRUE(panel->btClose->activeSelf());
  EXPECT_EQ(g.press("ButtonCloseCoinsPanel"), "ButtonCloseCoinsPanel");
  // The golden stage ends with the press itself, before the panel has finished shrinking.
  EXPECT_FALSE(egg->faseGolden);
  ASSERT_TRUE(until([&] { return !panelObject->activeSelf(); }, 60));
  EXPECT_TRUE(egg->PanelVisible());
}

// The paid way out closes the panel through the same door as the close button, so a golden
// stage from 100 on still counts as played when the stage panel shows.
TEST_F(GameplayTest, APaidVideoAlsoEndsTheGoldenStage) {
  enter(110);
  ASSERT_TRUE(egg->faseGolden);
  auto* panelObject = g.findAny("PanelCoinsGameplay");
  auto* panel = panelObject->getComponent<game::PanelCoinsGameplay>();
  g.prefs().setInt("QTDCOINSGAMEPLAY", 10);
  panel->TurnVisible(true);
  g.advance(1);
  // Raising this flag by hand takes the place of a watched video. No coins are flying, so the 3.5
  // s wait starts at once and fits, with the shrinking, into the 6 s allowed.
  panel->winningCoins = true;
  ASSERT_TRUE(until([&] { return !panelObject->activeSelf(); }, 60 * 6));
  EXPECT_FALSE(egg->faseGolden);
  EXPECT_TRUE(egg->PanelVisible());
  // The stage moves on from 110 by one.
  EXPECT_EQ(g.prefs().getInt("STAGE"), 111);
}

}  // namespace
