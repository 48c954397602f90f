// How a stage ends: the golden stage, the coins panel before the stage panel, the playing time.
#include <algorithm>

#include "game/currency/PanelCoinsGameplay.h"
#include "platform/services/Ads.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

TEST(StageEnd, GoldenStageTenCountsDownAHundredHitsAndPaysCoinsAndAGem) {
  TestGame g;
  g.step();
  // The stage is stored before enter() because the scene picks it up while loading.
  g.prefs().setInt("STAGE", 10);
  StagePlayer p(g);
  p.enter();
  // A failed ASSERT inside a helper returns only from that helper, so the test has to stop itself
  // here and after each later step.
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  ASSERT_TRUE(e->faseGolden);
  // On a golden stage numeroFase holds the hits left to make, and the true stage number is kept in
  // numeroFaseReal.
  EXPECT_EQ(e->numeroFase, 100);
  EXPECT_EQ(e->numeroFaseReal, 10);
  EXPECT_EQ(g.prefs().getInt("NumeroFaseReal"), 10);
  EXPECT_EQ(e->power, 1) << "no hammer on golden stages";
  EXPECT_FALSE(g.find("Egg05"));
  EXPECT_FALSE(g.find("NumberClicksEgg"));
  EXPECT_TRUE(e->animalClass->EhEspecial());
  EXPECT_EQ(g.world().findWithTag("Background")->getComponent<engine::SpriteRenderer>()->spritePath(),
            "Sprites/Backgrounds/000033-AGL");
  // Reads the number back from its digits, with StageNumber1 as the ones. A negative digit is
  // blank and adds nothing: 0, 0, 1 and a blank give 0 + 0 + 100.
  auto countdown = [&] {
    int n = 0, scale = 1;
    for (int k = 1; k <= 4; ++k) {
      int d =
          g.findAny("StageNumber" + std::to_string(k))->getComponent<game::StageNumbers>()->numeroEscolhido;
      if (d >= 0) n += d * scale;
      scale *= 10;
    }
    return n;
  };
  EXPECT_EQ(countdown(), 100);
  // The hits at which cracks appear are sixths of 100 rounded down; 100 / 6 = 16.67 gives 16.
  const int cracksAt[] = {16, 33, 50, 66, 83};
  for (int hit = 1; hit <= 100; ++hit) {
    p.strike();
    if (HasFatalFailure()) return;
    EXPECT_EQ(countdown(), 100 - hit);
    for (int k = 1; k <= 5; ++k) {
      // A crack shows once its count has been reached and the swing for it has started.
      bool shown = g.findAny("RachadoGolden" + std::to_string(k))->activeSelf();
      // The hit that reaches a crack's count is skipped, since the crack may or may not show by
      // then. Crack 2 must be hidden after hit 32 and visible after hit 34; hit 33 is not judged.
      if (hit != cracksAt[k - 1]) {
        EXPECT_EQ(shown, hit > cracksAt[k - 1]) << "hit " << hit << " crack " << k;
      }
    }
  }
  // The last hit speeds the swing up until the egg bursts.
  ASSERT_TRUE(p.stepUntil([&] { return p.eggLayer() == "Default"; }, 1200));
  EXPECT_GE(e->velocidade, 15);
  EXPECT_EQ(g.prefs().getInt("STAGE"), 11) << "the golden opening raises the stage";
  EXPECT_EQ(g.prefs().getInt("TOTALZBT"), 1);
  // Totals are taken before the reveal, so the payment is measured as a difference, whatever was
  // there before.
  int coins = g.prefs().getInt("TOTALCOINS"), gems = g.prefs().getInt("TOTALGEMS");
  p.reveal();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(g.find("GameGems")) << "the gem counter comes in";
  EXPECT_FALSE(g.find("GameLevels"));
  EXPECT_EQ(g.prefs().getFloat("ESPECIAIS"), 1.0f);
  EXPECT_EQ(g.prefs().getInt("EGGS_GRASS"), 1) << "no egg is picked on golden stages";
  p.moveOn();
  if (HasFatalFailure()) return;
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), coins + 10);
  EXPECT_EQ(g.prefs().getInt("TOTALGEMS"), gems + 1);
  ASSERT_TRUE(e->PanelVisible());
  // The digits read 10, the stage just finished, although numeroFase has already moved on to 11.
  EXPECT_EQ(g.findAny("StageNumber1")->getComponent<game::StageNumbers>()->numeroEscolhido, 0);
  EXPECT_EQ(g.findAny("StageNumber2")->getComponent<game::StageNumbers>()->numeroEscolhido, 1);
  EXPECT_EQ(e->numeroFase, 11);
  EXPECT_FALSE(g.prefs().has("NumeroFaseReal"));
  EXPECT_FALSE(g.prefs().has("GameplaySaves")) << "a golden stage saves no row";
}

TEST(StageEnd, AStageThatPaidCoinsWithAVideoLoadedOpensTheCoinsPanelFirst) {
  TestGame g;
  g.step();
  g.prefs().setInt("STAGE", 3);
  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  ASSERT_NE(e->panelCoinsGameplayClass, nullptr);
  // Nine eggs are played whole. The tenth is played in separate phases so that the video can be
  // reported as loaded before it ends the stage.
  for (int i = 0; i < 9; ++i) {
    p.playEgg();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(g.prefs().getInt("QTDCOINSGAMEPLAY"), 0);
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  p.openEgg();
  p.reveal();
  p.moveOn();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(e->PanelVisible()) << "the coins panel comes before the stage panel";
  EXPECT_TRUE(e->panelCoinsGameplayClass->isVisible);
  EXPECT_FALSE(g.find("ButtonHome"));
  EXPECT_FALSE(g.findAny("BigEgg")->getComponent<engine::CircleCollider2D>()->enabled());
  EXPECT_EQ(g.prefs().getInt("STAGE"), 4);
}

TEST(StageEnd, NoCoinsOrNoVideoGoesStraightToTheStagePanel) {
  TestGame g;
  g.step();
  g.prefs().setInt("STAGE", 2);
  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  for (int i = 0; i < 9; ++i) {
    p.playEgg();
    if (HasFatalFailure()) return;
  }
  // A video is loaded, so only the lack of coins can keep the coins panel closed. Coins from the
  // first nine eggs are wiped here.
  g.prefs().remove("QTDCOINSGAMEPLAY");
  e->testando = true;  // no coins for the last egg
  p.openEgg();
  p.reveal();
  p.moveOn();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(e->PanelVisible());
  // The panel object may be absent, hence the null check before reading isVisible.
  EXPECT_FALSE(e->panelCoinsGameplayClass && e->panelCoinsGameplayClass->isVisible);
}

TEST(StageEnd, PlayingTimeIsAddedOnceAndGoingHomeFromThePanelAddsNothing) {
  TestGame g;
  g.step();
  g.prefs().setInt("STAGE", 5);
  StagePlayer p(g);
  ASSERT_TRUE(g.load("Gameplay"));
  g.step();
  auto* e = p.egg();
  double started = e->hourStartScreen;
  g.advance(6);
  e->UpdateTimePlaying();
  float minutes = g.prefs().getFloat("TOTALTIMEGAMEPLAY");
  // World time is in seconds and the stored total in minutes, so six seconds add about 0.1.
  EXPECT_NEAR(minutes, (g.world().time() - started) / 60.0, 1e-3);
  EXPECT_EQ(e->hourStartScreen, 0);
  // If the start time were still set, leaving now would add about two more minutes.
  g.advance(120);  // two minutes on the stage panel
  e->ExitHome();
  EXPECT_EQ(g.prefs().getFloat("TOTALTIMEGAMEPLAY"), minutes) << "a reset start time adds nothing";
  // The change of scene is seen only after another frame.
  g.step();
  EXPECT_EQ(g.world().sceneName(), "Splash");
  EXPECT_FALSE(game::GameManager::instance()->showSplash);
}

TEST(StageEnd, TheStageNumberIsNeverLowered) {
  TestGame g;
  g.step();
  g.prefs().setInt("STAGE", 12);
  ASSERT_TRUE(g.load("Gameplay"));
  g.step();
  auto* e = StagePlayer(g).egg();
  e->IncreaseStageNumber(5);
  EXPECT_EQ(g.prefs().getInt("STAGE"), 12);
  // Empties the log, so that the line found below must come from the second call.
  g.world().log().takeNew();
  e->IncreaseStageNumber(13);
  EXPECT_EQ(g.prefs().getInt("STAGE"), 13);
  auto lines = g.world().log().takeNew();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Atualizou fase para 13"), lines.end());
}

}  // namespace
