// The capsule menu opened over a stage hides the big egg without ending what it was doing, and
// over the stage panel it dims what does not answer.
#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/menu/MenuZbk.h"
#include "game/menu/PanelWhite.h"
#include "platform/engine/SortingLayers.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

class CapsuleOverAStage : public testing::Test {
 protected:
  // The stage number goes into the store before a test enters the play scene.
  void SetUp() override {
    g.step();
    g.prefs().setInt("STAGE", 3);
  }
  // Returns once the menu has stopped moving. An ASSERT here leaves only this helper, so callers
  // must check HasFatalFailure() before they go on.
  void Open() {
    ASSERT_EQ(g.press("MenuZbkSmall"), "MenuZbkSmall");
    ASSERT_TRUE(p.stepUntil([&] { return !Menu()->move; }, 300));
  }
  void Close() {
    ASSERT_EQ(g.press("ButtonCloseMenuZbk"), "ButtonCloseMenuZbk");
    ASSERT_TRUE(p.stepUntil([&] { return !Menu()->moveBack; }, 300));
  }
  game::MenuZbk* Menu() { return g.findAny("MenuZbk")->getComponent<game::MenuZbk>(); }

  // Must stay above p, which is built from it: members are constructed in the order they are
  // declared.
  TestGame g;
  StagePlayer p{g};
};

TEST_F(CapsuleOverAStage, OpenedWhileARevealsCoinFliesTheRevealStillClears) {
  p.enter();
  if (HasFatalFailure()) return;
  p.openEgg();
  if (HasFatalFailure()) return;
  p.reveal();
  if (HasFatalFailure()) return;
  // Puts the coin in mid-flight. The ASSERT below guards that premise, since without a flying coin
  // the test would prove nothing.
  g.advance(0.6);
  auto* gm = game::GameManager::instance();
  ASSERT_TRUE(gm->flyingCoins) << "the coin should still be in the air";
  Open();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(p.stepUntil([&] { return !gm->flyingCoins; }, 600)) << "the coin never landed";
  Close();
  if (HasFatalFailure()) return;
  p.moveOn();
  if (HasFatalFailure()) return;
  EXPECT_EQ(p.egg()->numEggOpening, 2);
}

TEST_F(CapsuleOverAStage, OpenedInTheFirstSecondTheDoubleSpeedStillComes) {
  ASSERT_TRUE(g.load("Gameplay"));
  // Opens the menu before the hammer has come; the 3 s under the menu then outlast its delay.
  g.advance(0.3);
  Open();
  if (HasFatalFailure()) return;
  g.advance(3.0);
  Close();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(p.egg()->velocityDouble);
  EXPECT_TRUE(p.egg()->hammerVisible);
}

TEST_F(CapsuleOverAStage, OverTheStagePanelTheBackdropCoversThePanelAndTakesItsPresses) {
  p.enter();
  if (HasFatalFailure()) return;
  p.playStage();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(p.egg()->PanelVisible());
  g.advance(2.0);
  Open();
  if (HasFatalFailure()) return;
  auto* backdrop = Menu()->panelWhiteClass->getComponent<engine::SpriteRenderer>();
  const auto& layers = g.world().layers();
  for (const char* name : {"ButtonPlay", "Stage", "Cleared", "StageNumber1"}) {
    auto* sr = g.findAny(name)->getComponent<engine::SpriteRenderer>();
    ASSERT_NE(sr, nullptr) << name;
    // The backdrop must be on a strictly higher layer, because on an equal one the layer alone
    // would not put it in front.
    EXPECT_GT(layers.index(backdrop->sortingLayer), layers.index(sr->sortingLayer)) << name;
  }
  // press() returns the name of whatever took the press, so the backdrop's name shows that it
  // caught a press aimed at Play.
  EXPECT_EQ(g.press("ButtonPlay"), "PanelWhite") << "Play behind the backdrop does not answer";
  EXPECT_TRUE(p.egg()->PanelVisible());
  // The menu's own buttons are in front of the backdrop.
  EXPECT_EQ(g.press("ButtonCloseMenuZbk"), "ButtonCloseMenuZbk");
}

}  // namespace
