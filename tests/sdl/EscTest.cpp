// Esc the same everywhere: it closes the topmost panel or menu, goes back one scene otherwise,
// and on the menu asks before quitting.
#include <gtest/gtest.h>

#include "game/currency/PanelCoinsGameplay.h"
#include "game/menu/MenuZbk.h"
#include "game/stage/BigEgg.h"
#include "platform/sdl/BackKey.h"
#include "sdl/WindowTestSupport.h"
#include "support/TestGame.h"

namespace {

using testing_support::TestGame;
using windowtest::EnterMenu;

// The window's Esc: what a component takes, else the back or home button, else quit from the menu.
std::string Esc(TestGame& g) {
  // A component gets the first chance at Esc. Only when none takes it does the lookup below run,
  // so a single call never both closes a panel and presses a button.
  if (platform::offerBack(g.world())) {
    g.step();
    return "taken";
  }
  platform::BackAction a = platform::backAction(g.world(), {"ButtonBack", "ButtonHome"}, "Splash");
  if (a.kind == platform::BackAction::Kind::Press) {
    // The press goes in at the point backAction chose, and the object's name is returned, so a
    // test can tell which button Esc stood for.
    g.world().pointerDown(a.point);
    g.step();
    return a.object;
  }
  // Quitting is only reported here, not requested from the world.
  return a.kind == platform::BackAction::Kind::Quit ? "quit" : "none";
}

TEST(Esc, OnTheMenuItAsksBeforeQuittingAndClosesTheQuestionOrThePanelInFront) {
  TestGame g;
  EnterMenu(g);
  EXPECT_EQ(Esc(g), "taken");
  ASSERT_NE(g.find("PanelQuit"), nullptr);
  EXPECT_FALSE(g.world().quitRequested());
  // press returns the name of what received the press, so a name other than the one asked for
  // means something lay in front.
  EXPECT_EQ(g.press("ButtonPlay"), "QuitBackdrop") << "the question covers the menu";
  EXPECT_EQ(Esc(g), "taken");
  EXPECT_EQ(g.find("PanelQuit"), nullptr) << "Esc on the question is no";

  ASSERT_EQ(g.press("ButtonSettings"), "ButtonSettings");
  EXPECT_EQ(Esc(g), "taken");
  EXPECT_EQ(g.find("PanelSettings"), nullptr) << "the panel in front closes first";
  EXPECT_EQ(g.find("PanelQuit"), nullptr);

  // The question is opened twice to try both answers. Yes comes last because it leaves the quit
  // request set.
  EXPECT_EQ(Esc(g), "taken");
  ASSERT_EQ(g.press("QuitNo"), "QuitNo");
  EXPECT_EQ(g.find("PanelQuit"), nullptr);
  EXPECT_EQ(Esc(g), "taken");
  ASSERT_EQ(g.press("QuitYes"), "QuitYes");
  EXPECT_TRUE(g.world().quitRequested());
}

TEST(Esc, InAStageItClosesTheCapsuleMenuThenGoesHome) {
  TestGame g;
  EnterMenu(g);
  ASSERT_TRUE(g.load("Gameplay"));
  g.advance(1.5);
  ASSERT_EQ(g.press("MenuZbkSmall"), "MenuZbkSmall");
  g.advance(1.0);
  auto* menu = g.findAny("MenuZbk")->getComponent<game::MenuZbk>();
  EXPECT_EQ(Esc(g), "taken");
  // Esc only starts the closing: moveBack is set at once, while the object turns inactive during
  // the next second.
  EXPECT_TRUE(menu->moveBack);
  g.advance(1.0);
  EXPECT_FALSE(g.findAny("MenuZbk")->activeSelf());
  // With the menu inactive nothing takes Esc, so it falls through to the home button.
  EXPECT_EQ(Esc(g), "ButtonHome");
  g.advance(2.0);
  EXPECT_EQ(g.world().sceneName(), "Splash");
}

TEST(Esc, OverTheDoubleCoinsPanelItWaitsForTheCloseButtonThenCloses) {
  TestGame g;
  EnterMenu(g);
  ASSERT_TRUE(g.load("Gameplay"));
  g.advance(1.5);
  auto* egg = g.find("BigEgg")->getComponent<game::BigEgg>();
  // The loaded ad and the 5 coins are set up before FinishStage, after which the panel must
  // already be visible.
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  g.prefs().setInt("QTDCOINSGAMEPLAY", 5);
  egg->FinishStage();
  auto* panel = egg->panelCoinsGameplayClass;
  ASSERT_TRUE(panel && panel->isVisible);
  EXPECT_EQ(Esc(g), "taken") << "taken, and the scene stays";
  EXPECT_FALSE(panel->closePanel);
  EXPECT_EQ(g.world().sceneName(), "Gameplay");
  g.advance(3.0);  // the close button shows
  EXPECT_EQ(Esc(g), "taken");
  EXPECT_TRUE(panel->closePanel);
}

}  // namespace
