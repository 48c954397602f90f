/*
 * Drives the coins panel prefab in a small scene and checks how it opens, offers coins and gems,
 * shows its close button and goes away. The fixture builds the scene, instantiates the panel and
 * puts a fake video button behind it that records every offer, so a test can read what the panel
 * asked for. Time moves only through ticks of 0.02 s. The behaviour tests run one tick before
 * TurnVisible, because the panel hides itself in that first tick.
 */
#include <gtest/gtest.h>

#include "currency/CurrencyWorld.h"
#include "game/ads/AdsController.h"
#include "game/currency/ButtonCloseCoinsPanel.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "game/menu/PanelWhite.h"

namespace {

using testing_support::SmallWorld;

struct PanelTest : ::testing::Test {
  SmallWorld sw;
  game::PanelCoinsGameplay* panel = nullptr;
  game::PanelWhite* white = nullptr;
  currency_test::FakeVideoButton* button = nullptr;
  game::GameManager* gm = nullptr;
  engine::GameObject* panelObject = nullptr;

  void SetUp() override {
    // The rewarded video flag starts true so that the first test can see it cleared just by making
    // the panel, before any tick.
    sw.scene(R"([
      {"name": "GameManager", "components": [{"type": "GameManager"}]},
      {"name": "Ads", "components": [{"type": "AdsController", "settings": {"rewardedVideoFinished": true}}]},
      {"name": "GameGems"},
      {"name": "VideoButton", "components": [{"type": "FakeVideoButton"}]}])");
    gm = game::GameManager::instance();
    // Made at x 3, while the first test expects x 0 with y still 0.6: the panel centres itself
    // sideways as it is created.
    panelObject = sw.w().instantiate("Prefabs/Gameplay/PanelCoinsGameplay", engine::Vec3(3, 0.6f, 0));
    ASSERT_NE(panelObject, nullptr);
    panel = panelObject->getComponent<game::PanelCoinsGameplay>();
    white = panel->panelWhiteClass;
    button = sw.comp<currency_test::FakeVideoButton>("VideoButton");
    // The fake goes in twice, as an object for the panel and as a component for the close button.
    // With only one of them set, the offer and the close check would not look at the same fake.
    panel->buttonVideoGameplay = sw.obj("VideoButton");
    panel->btClose->getComponent<game::ButtonCloseCoinsPanel>()->buttonVideoGameplayClass = button;
  }
  bool open() { return panelObject->activeSelf(); }
  bool closeShown() { return panel->btClose->activeSelf(); }
  // Presses the close button where it is drawn.
  void pressClose() {
    auto p = panel->btClose->transform.position();
    sw.w().pointerDown({p.x, p.y});
    sw.ticks(1);
  }
};

TEST_F(PanelTest, MadeFlatAndHiddenOverItsOwnBackdrop) {
  EXPECT_EQ(panelObject->name, "PanelCoinsGameplay");
  EXPECT_FLOAT_EQ(panel->sizeXDefault, 1.0f);
  EXPECT_EQ(panelObject->transform.localScale, engine::Vec3(0.2f, 0, 0));
  EXPECT_EQ(panelObject->transform.position(), engine::Vec3(0, 0.6f, 0));
  EXPECT_FALSE(game::AdsController::instance()->rewardedVideoFinished);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->gameObject().getComponent<engine::SpriteRenderer>()->sortingLayer, "ItemsTrovary");
  sw.ticks(1);
  EXPECT_FALSE(open());
  EXPECT_FALSE(white->gameObject().activeSelf());
  EXPECT_FALSE(panel->isVisible);
}

TEST_F(PanelTest, OpensWithTheStageCoinsAndTheCloseButtonAfterTwoAndAHalfSeconds) {
  sw.prefs().setInt("QTDCOINSGAMEPLAY", 7);
  sw.ticks(1);
  panel->TurnVisible(true);
  EXPECT_TRUE(open());
  EXPECT_TRUE(panel->isVisible);
  ASSERT_EQ(button->calls.size(), 1u);
  EXPECT_EQ(button->calls[0].coins, 7);
  EXPECT_EQ(button->calls[0].gems, 0);
  EXPECT_EQ(button->calls[0].n1, panel->numDoubleCoins1);
  EXPECT_EQ(button->calls[0].n3->name, "NumDoubleCoins3");
  EXPECT_FALSE(panel->particlesGems->isPlaying());  // no gems in the offer

  int grow = 0;
  while (panel->turnVisible && grow < 50) sw.ticks(1), ++grow;
  // Eight ticks fit a width going from 0.2 to 1.0 in steps of 0.1. The cap of 50 ends the loop if
  // turnVisible never clears.
  EXPECT_EQ(grow, 8);
  EXPECT_TRUE(white->gameObject().activeSelf());
  EXPECT_EQ(white->gameObject().getComponent<engine::SpriteRenderer>()->color,
            engine::Color::rgba8(255, 255, 255, 150));

  // The 8 growing ticks took 0.16 s, so this stops 2.46 s after opening. The press below adds a
  // tick (2.48 s) and the next wait reaches 2.54 s, so the two checks stand on either side of 2.5
  // s.
  sw.seconds(2.5 - 8 * 0.02 - 0.04);
  EXPECT_FALSE(closeShown());
  pressClose();  // hidden: nothing to press
  EXPECT_FALSE(panel->closePanel);
  sw.seconds(0.06);
  EXPECT_TRUE(closeShown());
}

TEST_F(PanelTest, GemsInTheOfferSparkle) {
  sw.prefs().setInt("QTDCOINSGAMEPLAY", 3);
  sw.prefs().setInt("QTDGEMSGAMEPLAY", 2);
  sw.ticks(1);
  panel->TurnVisible(true);
  EXPECT_TRUE(panel->particlesGems->isPlaying());
  EXPECT_EQ(button->calls.back().gems, 2);
}

TEST_F(PanelTest, TheCloseButtonWaitsForTheVideoThenShrinksThePanelAway) {
  sw.ticks(1);
  panel->TurnVisible(true);
  sw.seconds(2.6);
  ASSERT_TRUE(closeShown());
  button->videoFinished = true;
  pressClose();
  EXPECT_FALSE(panel->closePanel);
  EXPECT_TRUE(open());

  button->videoFinished = false;
  pressClose();
  EXPECT_EQ(sw.w().lastPressTarget(), "ButtonCloseCoinsPanel");
  int shrink = 0;
  while (open() && shrink < 50) sw.ticks(1), ++shrink;
  EXPECT_EQ(shrink, 8);  // 1.0 down to 0.2 by 0.1
  EXPECT_FALSE(panel->closePanel);
  EXPECT_FALSE(white->gameObject().activeSelf());
  EXPECT_FALSE(sw.obj("GameGems")->activeSelf());
}

TEST_F(PanelTest, APaidVideoClosesThreeAndAHalfSecondsAfterTheLastCoinLands) {
  sw.ticks(1);
  panel->TurnVisible(true);
  sw.seconds(1);
  panel->winningCoins = true;
  // Five seconds is longer than the closing delay, so the panel staying open shows that the delay
  // does not run while coins fly.
  gm->flyingCoins = true;
  sw.seconds(5);
  EXPECT_TRUE(panel->winningCoins);
  EXPECT_FALSE(panel->closePanel);
  gm->flyingCoins = false;
  // This tick notices the landing, clears winningCoins and starts the 3.5 s delay: at 3.44 s the
  // panel is not yet closing, at 3.54 s it is.
  sw.ticks(1);
  EXPECT_FALSE(panel->winningCoins);
  sw.seconds(3.44);
  EXPECT_FALSE(panel->closePanel);
  sw.seconds(0.1);
  EXPECT_TRUE(panel->closePanel || !open());
  // Shrinking takes 8 ticks, 0.16 s, so 0.3 s is enough to finish it.
  sw.seconds(0.3);
  EXPECT_FALSE(open());
}

TEST_F(PanelTest, HidingAtOnce) {
  sw.ticks(1);
  panel->TurnVisible(true);
  // No tick follows, so hiding takes effect inside the call, without the shrink that the close
  // button starts.
  panel->TurnVisible(false);
  EXPECT_FALSE(open());
  EXPECT_FALSE(panel->isVisible);
}

}  // namespace
