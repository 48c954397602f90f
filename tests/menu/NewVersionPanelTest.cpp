/*
 * Covers when the new-version panel is made, how it grows in, what its store button counts and how
 * it closes. ShowIfOutdated decides from the manager's minVersion, the device's connection and the
 * current scene, and returns the panel or null. Frames then drive it: turnVisible stays true while
 * it grows, and the menu's panelNewVersionVisible, raised shortly after the panel is made, is what
 * holds the play button back. Tests that press the panel's own buttons therefore wait for both
 * first.
 */
#include <gtest/gtest.h>

#include "game/menu/ButtonColors.h"
#include "game/menu/PanelNewVersion.h"
#include "game/menu/PanelWhite.h"
#include "support/MenuTestSupport.h"

namespace {

using game::PanelNewVersion;
using menu_test::Device;
using menu_test::EnterMenuAnswered;
using menu_test::Manager;
using menu_test::SplashOf;
using menu_test::StepUntil;
using testing_support::TestGame;

// The stored version is 4, so a minimum of 4 or 1 asks for nothing and 5 makes the panel, but only
// with a connection.
TEST(NewVersionPanel, MadeOnlyOnTheMenuForAnOlderDataVersionWithInternet) {
  struct Case {
    int minVersion;
    bool internet;
    bool shown;
  };
  for (const Case& c :
       {Case{4, true, false}, Case{5, true, true}, Case{5, false, false}, Case{1, true, false}}) {
    SCOPED_TRACE(testing::Message() << "min " << c.minVersion << " internet " << c.internet);
    TestGame g;
    EnterMenuAnswered(g);  // "VERSION_UPG" is 4 from here on
    Manager(g).minVersion = c.minVersion;
    Device(g).reachable = c.internet;
    engine::GameObject* panel = PanelNewVersion::ShowIfOutdated(g.world());
    EXPECT_EQ(panel != nullptr, c.shown);
    if (panel) {
      EXPECT_EQ(panel->name, "PanelNewVersion");
    }
  }
}

// Version and connection both call for the panel here, so the scene alone is what prevents it.
TEST(NewVersionPanel, NeverMadeInThePlayScene) {
  TestGame g;
  EnterMenuAnswered(g);
  Manager(g).minVersion = 9;
  Device(g).reachable = true;
  ASSERT_TRUE(g.load("Gameplay"));
  EXPECT_EQ(PanelNewVersion::ShowIfOutdated(g.world()), nullptr);
}

// A constructor cannot use ASSERT, so a panel that was not made leaves pnv null and each test
// checks it first. The game is declared first and owns what the two pointers refer to.
struct OnScreen {
  TestGame g;
  engine::GameObject* panel = nullptr;
  PanelNewVersion* pnv = nullptr;
  OnScreen() {
    EnterMenuAnswered(g);
    Manager(g).minVersion = 5;
    Device(g).reachable = true;
    panel = PanelNewVersion::ShowIfOutdated(g.world());
    if (panel) pnv = panel->getComponent<PanelNewVersion>();
  }
};

TEST(NewVersionPanel, GrowsInOverItsBackdropWhileTheMenuButtonsWait) {
  OnScreen s;
  auto& g = s.g;
  ASSERT_NE(s.pnv, nullptr);
  EXPECT_EQ(s.panel->transform.localScale, engine::Vec3(0, 0, 0));
  EXPECT_EQ(s.panel->transform.position(), engine::Vec3(0, -0.21f, 0));
  EXPECT_GT(s.pnv->sizeXDefault, 0.0f);
  // The flag is still down right after the panel is made; it takes some frames to rise, as the
  // next check shows.
  EXPECT_FALSE(SplashOf(g).panelNewVersionVisible);

  g.advance(0.15);
  EXPECT_TRUE(SplashOf(g).panelNewVersionVisible);
  // Still small: the play button is within reach and must refuse the press.
  ASSERT_EQ(g.press("ButtonPlay"), "ButtonPlay");
  EXPECT_EQ(g.findAny("ButtonPlay")->getComponent<engine::SpriteRenderer>()->color, game::kButtonWhite);

  ASSERT_TRUE(StepUntil(
      g, [&] { return !s.pnv->turnVisible; }, 300));
  // The growth must end exactly on the default size, with a z scale of 0.
  EXPECT_EQ(s.panel->transform.localScale, engine::Vec3(s.pnv->sizeXDefault, s.pnv->sizeYDefault, 0));
  auto* backdrop = &s.pnv->panelWhiteClass->gameObject();
  EXPECT_TRUE(backdrop->activeSelf());
  auto* white = backdrop->getComponent<engine::SpriteRenderer>();
  EXPECT_EQ(white->color, engine::Color::rgba8(255, 255, 255, 150));
  EXPECT_EQ(white->sortingOrder, 12);

  auto* character = s.pnv->character;
  ASSERT_NE(character, nullptr);
  // Waits with "at least" and then checks for equality, so a character that rises past its place
  // fails.
  ASSERT_TRUE(StepUntil(
      g, [&] { return character->transform.localPosition.y >= -0.261017f; }, 120));
  EXPECT_EQ(character->transform.localPosition.y, -0.261017f);
  ASSERT_TRUE(StepUntil(
      g, [&] { return s.pnv->fireworks1->isPlaying(); }, 120));
}

TEST(NewVersionPanel, ItsStoreButtonCountsOnlyALinkItOpens) {
  OnScreen s;
  auto& g = s.g;
  ASSERT_NE(s.pnv, nullptr);
  // Growth and flag are waited for together, so the press meets a panel that is fully open.
  ASSERT_TRUE(StepUntil(
      g, [&] { return !s.pnv->turnVisible && SplashOf(g).panelNewVersionVisible; }, 300));
  Manager(g).gameLink = "";
  ASSERT_EQ(g.press("ButtonNewVersion"), "ButtonNewVersion");
  EXPECT_TRUE(Device(g).openedLinks.empty());
  // With an empty link the counter is not even created, let alone raised.
  EXPECT_FALSE(g.prefs().has("CLICKSNEWVERSION"));

  Manager(g).gameLink = "https://store.example/quorble-vantry";
  g.press("ButtonNewVersion");
  ASSERT_EQ(Device(g).openedLinks.size(), 1u);
  EXPECT_EQ(Device(g).openedLinks[0], "https://store.example/quorble-vantry");
  EXPECT_EQ(g.prefs().getInt("CLICKSNEWVERSION", 0), 1);
  EXPECT_TRUE(s.panel->activeSelf());  // the panel stays open
}

TEST(NewVersionPanel, ClosingGivesTheMenuBack) {
  OnScreen s;
  auto& g = s.g;
  ASSERT_NE(s.pnv, nullptr);
  ASSERT_TRUE(StepUntil(
      g, [&] { return !s.pnv->turnVisible && SplashOf(g).panelNewVersionVisible; }, 300));
  // Fetched while the panel is open, to check after closing that the backdrop went with it.
  auto* backdrop = &s.pnv->panelWhiteClass->gameObject();
  ASSERT_EQ(g.press("ButtonCloseNewVersion"), "ButtonCloseNewVersion");
  ASSERT_TRUE(StepUntil(
      g, [&] { return !s.panel->activeSelf(); }, 300));
  EXPECT_FALSE(SplashOf(g).panelNewVersionVisible);
  EXPECT_FALSE(backdrop->activeSelf());
  // The trophy button ignores the flag, so this press shows something else: that nothing left on
  // screen covers the menu.
  ASSERT_EQ(g.press("ButtonTrophy"), "ButtonTrophy");
  EXPECT_TRUE(StepUntil(
      g, [&] { return g.world().sceneName() == "Videos"; }, 120));
}

TEST(NewVersionPanel, AClosePressWhileItGrowsStillCloses) {
  OnScreen s;
  auto& g = s.g;
  ASSERT_NE(s.pnv, nullptr);
  g.advance(0.2);
  // Makes sure the panel is still growing after 0.2 seconds; otherwise this would only repeat the
  // ordinary close.
  ASSERT_TRUE(s.pnv->turnVisible);
  s.pnv->ClosePanel(true);
  ASSERT_TRUE(StepUntil(
      g, [&] { return !s.panel->activeSelf(); }, 300));
  EXPECT_FALSE(SplashOf(g).panelNewVersionVisible);
}

}  // namespace
