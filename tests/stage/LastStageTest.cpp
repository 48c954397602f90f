// Stage 9999 is the last stage: clearing it shows 9999 and plays it again, never a stage 10000.
#include <climits>

#include "game/currency/PanelCoinsGameplay.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

TEST(LastStageNumber, NextStageHoldsAtTheLastStageAndLargerStoredValuesSaturate) {
  // Below 9999 the stage goes up by one, and 9999 stays. A stored value already above it still
  // counts on, as 10000 gives 10001, until INT_MAX, which must stay as it is because adding one
  // would overflow.
  const std::pair<int, int> cases[] = {{1, 2},         {9998, 9999},           {9999, 9999},
                                       {10000, 10001}, {INT_MAX - 1, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const auto& [stage, next] : cases) EXPECT_EQ(game::BigEgg::NextStage(stage), next) << stage;
}

// Both ends of a stage raise "STAGE": the tenth reveal, then the stage panel, which comes
// straight away or after the coins panel has paid its video.
class LastStage : public testing::TestWithParam<bool> {};

TEST_P(LastStage, ClearingStage9999ShowsItAndPlaysItAgain) {
  const bool paidVideo = GetParam();
  TestGame g;
  g.step();
  // The stored stage is written before the player enters, because the stage takes its number from
  // it on entry.
  g.prefs().setInt("STAGE", 9999);
  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  ASSERT_EQ(e->numeroFase, 9999);
  ASSERT_FALSE(e->faseGolden);
  // Nine eggs are played in full; the tenth is opened, revealed and left in separate calls, so the
  // stored stage can be checked between them.
  for (int i = 0; i < 9; ++i) {
    p.playEgg();
    if (HasFatalFailure()) return;
  }
  // The ad is reported as loaded before the tenth egg is opened. Without that report the run goes
  // straight to the stage panel.
  if (paidVideo) g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  p.openEgg();
  if (HasFatalFailure()) return;
  p.reveal();
  if (HasFatalFailure()) return;
  EXPECT_EQ(g.prefs().getInt("STAGE"), 9999) << "the tenth reveal";
  p.moveOn();
  if (HasFatalFailure()) return;

  if (paidVideo) {
    ASSERT_TRUE(e->panelCoinsGameplayClass && e->panelCoinsGameplayClass->isVisible);
    g.advance(3.0);
    ASSERT_EQ(g.press("ButtonPlayAd"), "ButtonPlayAd");
    g.step();
    // The reward comes before the close, as with a video watched to its end.
    g.cmd({{"cmd", "ads"}, {"event", "reward"}});
    g.cmd({{"cmd", "ads"}, {"event", "closed"}});
    ASSERT_TRUE(p.stepUntil([&] { return e->PanelVisible(); }, 60 * 10)) << "the coins panel never closed";
    EXPECT_GT(g.prefs().getInt("VIDEOSDOUBLEWATCHED"), 0);
  }
  ASSERT_TRUE(e->PanelVisible());
  // All four digits must show 9; a stage 10000 would put a 1 or a 0 in them.
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(
        g.findAny("StageNumber" + std::to_string(k))->getComponent<game::StageNumbers>()->numeroEscolhido, 9)
        << "digit " << k;
  EXPECT_EQ(g.prefs().getInt("STAGE"), 9999) << "the stage panel";

  p.pressPlay();
  if (HasFatalFailure()) return;
  // The controller is fetched again, since the earlier pointer belongs to the stage that was just
  // left.
  e = p.egg();
  EXPECT_EQ(e->numeroFase, 9999);
  EXPECT_FALSE(e->faseGolden) << "no golden stage of 10,000 hits";
  EXPECT_TRUE(g.find("Egg01")) << "a row of ten eggs";
  EXPECT_EQ(g.prefs().getInt("STAGE"), 9999);
}

INSTANTIATE_TEST_SUITE_P(Ends, LastStage, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "AfterAPaidVideo" : "StraightToThePanel";
                         });

}  // namespace
