// The coins panel offers the coins of the stage being finished, whatever an earlier run left.
#include <gtest/gtest.h>

#include "game/ads/ButtonVideoGameplay.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// A run that ended after a stage's last reveal and before its panel (autoplay of one stage, a
// closed window) leaves that stage's coins in the store; the next stage starts from none.
TEST(CoinsOnOffer, ARunEndedBeforeThePanelLeavesNothingForTheNextStage) {
  TestGame g;
  g.step();
  g.prefs().setInt("STAGE", 3);
  g.prefs().setInt("QTDCOINSGAMEPLAY", 31);
  g.prefs().setInt("QTDGEMSGAMEPLAY", 2);
  StagePlayer p{g};
  p.enter();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(g.prefs().has("QTDCOINSGAMEPLAY"));
  EXPECT_FALSE(g.prefs().has("QTDGEMSGAMEPLAY"));

  const int coinsBefore = g.prefs().getInt("TOTALCOINS");
  for (int i = 1; i <= 9; ++i) {
    p.playEgg();
    if (HasFatalFailure()) return;
  }
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  p.playEgg();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  ASSERT_TRUE(e->panelCoinsGameplayClass && e->panelCoinsGameplayClass->isVisible);
  const int stagePaid = g.prefs().getInt("TOTALCOINS") - coinsBefore;
  ASSERT_GT(stagePaid, 0);
  EXPECT_EQ(g.findAny("ButtonPlayAd")->getComponent<game::ButtonVideoGameplay>()->qtdCoins, stagePaid);
  EXPECT_EQ(g.findAny("ButtonPlayAd")->getComponent<game::ButtonVideoGameplay>()->qtdGems, 0);
}

}  // namespace
