/*
 * Presses named buttons in a running test game, steps frames, and then reads the scene name, the
 * stored prefs, the device's link lists and the sprites to see what the press did. The tests begin
 * in the menu through EnterMenuAnswered. A fade takes many frames, so they wait with StepUntil,
 * whose limit turns a fade that never ends into a failure. The two fixtures, BlackPanel and
 * Capsule, hold raw pointers to scene objects, so they are good only while that scene is loaded.
 * Whatever is needed from an object after a scene change must be copied before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/menu/ButtonColors.h"
#include "game/menu/FadeButton.h"
#include "game/menu/MenuZbk.h"
#include "game/menu/PanelBlack.h"
#include "game/menu/PanelWhite.h"
#include "platform/engine/Lookup.h"
#include "support/Files.h"
#include "support/MenuTestSupport.h"

namespace {

using menu_test::AlphaOf;
using menu_test::Device;
using menu_test::EnterMenuAnswered;
using menu_test::Manager;
using menu_test::SplashOf;
using menu_test::StepUntil;
using testing_support::TestGame;

// At least one frame, and as many as it takes for a fixed tick to run.
void StepToATick(TestGame& g) {
  // The step comes before the test because fixedTicksLastFrame still describes the frame before
  // the call. Checked first, a tick from that older frame would end the loop with nothing stepped.
  do g.step();
  while (g.world().fixedTicksLastFrame() == 0);
}

// The object must exist and carry a SpriteRenderer: neither pointer is checked, so a mistyped name
// crashes the run instead of failing one test.
engine::Color ColorOf(TestGame& g, const std::string& name) {
  return g.findAny(name)->getComponent<engine::SpriteRenderer>()->color;
}

// The two prefs are seeded so that their absence at the end means something: the way into the play
// scene has to erase them.
TEST(PlayButton, FadesToBlackAndStartsTheGameOnce) {
  TestGame g;
  EnterMenuAnswered(g);
  g.prefs().setInt("VIDEOEGG", 5);
  g.prefs().setString("ShowSplash", "true");
  // Read before the press, because the menu's objects go with the scene and the time check at the
  // end needs this start.
  const float entered = SplashOf(g).hourStartScreen;
  ASSERT_EQ(g.press("ButtonPlay"), "ButtonPlay");
  // An alpha of 254 is one step short of opaque. The press leaves it there at once, and that is
  // what makes the second press below be refused.
  EXPECT_EQ(ColorOf(g, "ButtonPlay"), engine::Color::rgba8(255, 255, 255, 254));
  EXPECT_EQ(g.findAny("PanelBlack")->transform.position(), engine::Vec3(0, 0, 0));
  g.step(5);
  // No frame runs between this reading and the next one, so a refused press leaves the alpha
  // equal. A fade restarted from clear would read lower.
  const float half = AlphaOf(g.findAny("PanelBlack"));
  g.press("ButtonPlay");  // refused: the button is no longer fully opaque
  EXPECT_GE(AlphaOf(g.findAny("PanelBlack")), half);
  ASSERT_TRUE(StepUntil(
      g, [&] { return g.world().sceneName() == "Gameplay"; }, 120));
  EXPECT_FALSE(g.prefs().has("VIDEOEGG"));
  EXPECT_FALSE(g.prefs().has("ShowSplash"));
  const float minutes = g.prefs().getFloat("TOTALTIMESPLASH", 0);
  EXPECT_GT(minutes, 0.0f);
  // The stored time is in minutes: 3 seconds in the menu give 0.05. The clock is read here after
  // the scene change, later than the menu stored its value, so this is an upper bound; 1e-4 allows
  // for float rounding.
  EXPECT_LE(minutes, (static_cast<float>(g.world().time()) - entered) / 60.0f + 1e-4f);
}

// The flag is raised by hand and no panel is made, so nothing covers the button and only its own
// check of the flag can refuse the press.
TEST(PlayButton, IgnoredWhileTheNewVersionPanelIsOnScreen) {
  TestGame g;
  EnterMenuAnswered(g);
  SplashOf(g).panelNewVersionVisible = true;
  g.press("ButtonPlay");
  g.step(70);
  EXPECT_EQ(ColorOf(g, "ButtonPlay"), game::kButtonWhite);
  EXPECT_EQ(g.world().sceneName(), "Splash");
}

// Leaving the menu for the album or the videos keeps the music's place for the way back.
TEST(MenuExits, AlbumAndTrophyStoreTheMusicAndMarkTheWayBack) {
  struct Case {
    const char* button;
    const char* scene;
    // Whether leaving by this button stores the time spent in the menu: the album does, the videos
    // do not.
    bool addsMenuTime;
  };
  for (const Case& c : {Case{"ButtonTrovary", "Trovary", true}, Case{"ButtonTrophy", "Videos", false}}) {
    SCOPED_TRACE(c.button);
    TestGame g;
    EnterMenuAnswered(g);
    g.advance(1.0);
    // The place in the music before the fade. The music plays on while the screen darkens, so the
    // stored place may be later than this but not earlier.
    const float music = SplashOf(g).HoraMusic();
    ASSERT_EQ(g.press(c.button), c.button);
    g.press(c.button);  // a second press while the fade runs changes nothing
    ASSERT_TRUE(StepUntil(
        g, [&] { return g.world().sceneName() == c.scene; }, 120));
    // Set on leaving; the tests of the way back expect the menu to have cleared it again.
    EXPECT_TRUE(Manager(g).showSplash);
    ASSERT_TRUE(g.prefs().has("TimeMusic"));
    EXPECT_GE(g.prefs().getFloat("TimeMusic", -1), music);
    EXPECT_EQ(g.prefs().has("TOTALTIMESPLASH"), c.addsMenuTime);
  }
}

// The album's exit waits for its button to be fully opaque and for the new-version panel to
// close; the trophy's has no guard but its own running fade.
TEST(MenuExits, OnlyTheAlbumExitIsHeldBack) {
  struct Case {
    const char* button;
    bool held;
  };
  // Each hold is tried alone in a fresh game, so a button that checks only one of the two
  // conditions is caught.
  enum class Hold { newVersionPanel, notOpaque };
  for (const Case& c : {Case{"ButtonTrovary", true}, Case{"ButtonTrophy", false}}) {
    for (Hold hold : {Hold::newVersionPanel, Hold::notOpaque}) {
      SCOPED_TRACE(std::string(c.button) + (hold == Hold::notOpaque ? " not opaque" : " new version"));
      TestGame g;
      EnterMenuAnswered(g);
      g.advance(1.0);
      if (hold == Hold::newVersionPanel)
        SplashOf(g).panelNewVersionVisible = true;
      else
        g.findAny(c.button)->getComponent<engine::SpriteRenderer>()->color =
            engine::Color::rgba8(255, 255, 255, 254);
      auto* button = g.findAny(c.button)->getComponent<game::FadeButton>();
      ASSERT_NE(button, nullptr);
      ASSERT_EQ(g.press(c.button), c.button);
      // Checked before a frame runs: the press itself starts the fade or refuses it.
      EXPECT_EQ(button->showPanelBlack, !c.held);
      const std::string target = button->nameNextScene;  // the button goes with its scene
      g.advance(1.0);
      // A held button must still be in the menu after a full second, in which the free one has
      // faded out and loaded its scene.
      EXPECT_EQ(g.world().sceneName(), c.held ? "Splash" : target);
    }
  }
}

// Goes out by the real album button, which sets showSplash, so finding it false at the end shows
// that the return cleared it.
TEST(MenuExits, BackAndHomeFromTheAlbumReturnToTheMenu) {
  for (const char* button : {"ButtonBack", "ButtonHome"}) {
    SCOPED_TRACE(button);
    TestGame g;
    EnterMenuAnswered(g);
    g.press("ButtonTrovary");
    ASSERT_TRUE(StepUntil(
        g, [&] { return g.world().sceneName() == "Trovary"; }, 120));
    g.step(60);  // the album's own fade-in
    ASSERT_EQ(g.press(button), button);
    // The press greys the button at once, before the fade has run a frame.
    EXPECT_EQ(ColorOf(g, button), game::kButtonGrey);
    ASSERT_TRUE(StepUntil(
        g, [&] { return g.world().sceneName() == "Splash"; }, 120));
    EXPECT_FALSE(Manager(g).showSplash);
  }
}

TEST(MenuExits, BackFromTheVideosReturnsToTheMenu) {
  TestGame g;
  EnterMenuAnswered(g);
  g.press("ButtonTrophy");
  ASSERT_TRUE(StepUntil(
      g, [&] { return g.world().sceneName() == "Videos"; }, 120));
  g.step(60);
  ASSERT_EQ(g.press("ButtonBack"), "ButtonBack");
  g.press("ButtonBack");  // grey now: refused
  ASSERT_TRUE(StepUntil(
      g, [&] { return g.world().sceneName() == "Splash"; }, 120));
  EXPECT_FALSE(Manager(g).showSplash);
}

// Loads the play scene directly, which passes by the menu's exits. showSplash is therefore set by
// hand; otherwise its being false at the end would prove nothing.
TEST(MenuExits, HomeFromThePlaySceneReturnsToTheMenu) {
  TestGame g;
  EnterMenuAnswered(g);
  Manager(g).showSplash = true;
  ASSERT_TRUE(g.load("Gameplay"));
  g.advance(2.0);
  auto* home = g.findAny("ButtonHome");
  ASSERT_NE(home, nullptr);
  ASSERT_EQ(g.press("ButtonHome"), "ButtonHome");
  ASSERT_TRUE(StepUntil(
      g, [&] { return g.world().sceneName() == "Splash"; }, 120));
  EXPECT_FALSE(Manager(g).showSplash);
}

TEST(Links, EachButtonOpensItsLinkThroughTheDevice) {
  struct Case {
    const char* button;
    // A copy, not a pointer, since the mail link is put together in the table and is no field of
    // the manager. The links must be set on the manager before the table is built, or it would
    // copy the old ones.
    std::string link;
    // The pref that counts presses of this button, or null where the test expects no particular
    // counter.
    const char* counter;
  };
  TestGame g;
  EnterMenuAnswered(g);
  auto& gm = Manager(g);
  gm.emailContato = "hello@maker.example";
  gm.linkFacebook = "https://social.example/maker";
  gm.linkPrivacyPolicy = "https://maker.example/privacy";
  const Case cases[] = {
      {"ButtonFacebook", gm.linkFacebook, nullptr},
      {"ButtonMail", "mailto:hello@maker.example?subject=Quorble%20Vantry%20-%20Contact&body=", nullptr},
      {"ButtonPolicy", gm.linkPrivacyPolicy, "PRIVACYPOLICY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_EQ(g.press(c.button), c.button);
    // Must stop the test when it fails: back() on an empty vector is undefined.
    ASSERT_FALSE(Device(g).openedLinks.empty());
    EXPECT_EQ(Device(g).openedLinks.back(), c.link);
    if (c.counter) {
      EXPECT_EQ(g.prefs().getInt(c.counter, 0), 1);
    }
  }
}

// As built, no maker's address is configured: those buttons open nothing (no dead page, no mail
// to nobody), and the policy button opens the page installed with the game.
TEST(Links, UnconfiguredLinksOpenNothingAndThePolicyIsTheInstalledPage) {
  TestGame g;
  EnterMenuAnswered(g);
  auto& gm = Manager(g);
  // Checks the premise first. With an address built in, the presses below would rightly open links
  // and the failures would mislead.
  ASSERT_TRUE(gm.linkFacebook.empty() && gm.emailContato.empty() && gm.linkPlayStore.empty() &&
              gm.linkPrivacyPolicy.empty() && gm.gameLink.empty())
      << "this build names no maker's address";
  g.press("ButtonFacebook");
  g.press("ButtonMail");
  EXPECT_TRUE(Device(g).openedLinks.empty());
  // Empty too, so the unset links did not even reach the device as something to refuse.
  EXPECT_TRUE(Device(g).refusedLinks.empty());

  ASSERT_EQ(g.press("ButtonPolicy"), "ButtonPolicy");
  ASSERT_EQ(Device(g).openedLinks.size(), 1u);
  const std::string page = Device(g).openedLinks.back();
  // rfind with position 0 can match only at the start, so this is a prefix test that does not
  // search the rest of the text.
  ASSERT_EQ(page.rfind("file:///", 0), 0u) << page;
  EXPECT_TRUE(platform::isAllowedLink(page)) << page;
  const std::string file = page.substr(7);
  EXPECT_TRUE(std::filesystem::exists(file)) << file;
  // Ties the page to what the settings panel does: the policy must tell the player that the switch
  // there withdraws consent.
  EXPECT_NE(
      testing_support::readFile(file).find("switching <b>Data collection</b> off withdraws your consent"),
      std::string::npos);
  EXPECT_EQ(g.prefs().getInt("PRIVACYPOLICY", 0), 1);
}

TEST(Links, AnythingButWebAndMailIsRefusedAndLogged) {
  TestGame g;
  EnterMenuAnswered(g);
  g.cmd({{"cmd", "log"}});
  // The installed policy page is a file link as well, and that one is allowed; this one must not
  // open.
  Manager(g).linkFacebook = "file:///etc/passwd";
  g.press("ButtonFacebook");
  EXPECT_TRUE(Device(g).openedLinks.empty());
  // Copies the array out of the reply. A reference would dangle, because the reply is a temporary
  // that dies at the end of this line.
  auto lines = g.cmd({{"cmd", "log"}})["lines"];
  bool logged = false;
  for (auto& l : lines) logged |= l.get<std::string>().find("Link refused") != std::string::npos;
  EXPECT_TRUE(logged);
}

// A web link the desktop could not open was not refused: the device tells why, the menu adds
// no line that says otherwise, and the press is not counted as an opened update link.
TEST(Links, AValidLinkThatFailsToOpenIsNotReportedAsRefused) {
  TestGame g;
  EnterMenuAnswered(g);
  g.cmd({{"cmd", "log"}});
  // Makes the opening itself fail for a link that is valid, so the link must show up in neither of
  // the device's two lists.
  Device(g).failOpen = true;
  Manager(g).linkFacebook = "https://example.org/page";
  g.press("ButtonFacebook");
  EXPECT_TRUE(Device(g).openedLinks.empty());
  EXPECT_TRUE(Device(g).refusedLinks.empty());
  const auto log = g.cmd({{"cmd", "log"}});  // kept: the loop walks a member of it
  for (const auto& l : log["lines"])
    EXPECT_EQ(l.get<std::string>().find("Link refused"), std::string::npos) << l;
}

TEST(Links, IgnoredWhileTheNewVersionPanelIsOnScreen) {
  TestGame g;
  EnterMenuAnswered(g);
  SplashOf(g).panelNewVersionVisible = true;
  g.press("ButtonFacebook");
  g.press("ButtonPolicy");
  EXPECT_TRUE(Device(g).openedLinks.empty());
  // A press that is held back must not be counted either.
  EXPECT_FALSE(g.prefs().has("PRIVACYPOLICY"));
}

// A fixture panel in the menu scene: its own "ButtonBack" and a black sprite.
struct BlackPanel {
  engine::GameObject* back;
  engine::GameObject* panel;
  game::PanelBlack* black;
  // The button is made before the PanelBlack is added, because the test expects buttonBack to
  // point to it before any frame has run. The button starts grey so that its turning white can be
  // seen, and the panel starts clear.
  explicit BlackPanel(TestGame& g) {
    auto& w = g.world();
    back = &w.createObject("ButtonBack");
    back->addComponent<engine::SpriteRenderer>(game::kButtonGrey);
    panel = &w.createObject("FixturePanel");
    panel->addComponent<engine::SpriteRenderer>(engine::Color(1, 1, 1, 0));
    black = &panel->addComponent<game::PanelBlack>();
  }
};

TEST(PanelBlackFade, AClearingFadeFromClearStartsBlackAndEndsParkedWithBackUsable) {
  TestGame g;
  EnterMenuAnswered(g);
  BlackPanel f(g);
  EXPECT_EQ(f.black->buttonBack, f.back);
  g.step();  // past its start, which would also lift a clear panel
  f.panel->getComponent<engine::SpriteRenderer>()->color.a = 0;
  f.black->ShowPanelBlack(true);
  EXPECT_EQ(f.panel->transform.position(), engine::Vec3(0, 0, 0));
  StepToATick(g);
  // The call sets the panel to full black and each fixed tick then takes off 0.03: one tick leaves
  // 0.97, two leave 0.94. A frame may hold several ticks, hence the factor.
  EXPECT_NEAR(AlphaOf(f.panel), 1.0f - 0.03f * g.world().fixedTicksLastFrame(), 1e-5);
  ASSERT_TRUE(StepUntil(
      g, [&] { return !f.black->showPanelBlack; }, 120));
  // Exactly 0, although 1 is no multiple of 0.03: 33 ticks leave 0.01 and the 34th would go to
  // -0.02, so the end value has to be set, not just reached.
  EXPECT_EQ(AlphaOf(f.panel), 0.0f);
  EXPECT_EQ(f.panel->transform.position(), engine::Vec3(game::PanelBlack::kParkedX, 0, 0));
  EXPECT_EQ(ColorOf(g, "ButtonBack"), game::kButtonWhite);
}

TEST(PanelBlackFade, AFadeToBlackLoadsTheNextSceneAndAnUnknownOneIsLogged) {
  TestGame g;
  EnterMenuAnswered(g);
  BlackPanel f(g);
  f.black->nameNextScene = "NoSuchScene";
  f.black->Finalize(true);
  EXPECT_TRUE(f.black->showPanelBlack);
  ASSERT_TRUE(StepUntil(
      g, [&] { return !f.black->showPanelBlack; }, 120));
  // With no scene to go to, the fade still ends: the panel stays black, the flag drops and the
  // menu remains loaded.
  EXPECT_EQ(AlphaOf(f.panel), 1.0f);
  EXPECT_EQ(g.world().sceneName(), "Splash");

  // The failed attempt must leave the panel usable, so the same one now fades to a scene that
  // exists.
  f.black->nameNextScene = "Trovary";
  f.black->Finalize(true);
  ASSERT_TRUE(StepUntil(
      g, [&] { return g.world().sceneName() == "Trovary"; }, 120));
}

TEST(PanelWhiteBackdrop, ShowsTranslucentAndFadesAwayFromOpaque) {
  TestGame g;
  EnterMenuAnswered(g);
  auto* o = g.world().instantiate("Prefabs/PanelWhite", engine::Vec3(3, 3, 0));
  auto* white = o->getComponent<game::PanelWhite>();
  // Set before the panel is shown, as showing it is what has to carry the value to the sprite
  // checked below.
  white->sortingOrder = 12;
  white->ShowWithoutFade(true);  // in the frame it was made: its start must not hide it
  g.step();
  auto* sr = o->getComponent<engine::SpriteRenderer>();
  EXPECT_TRUE(o->activeSelf());
  EXPECT_EQ(o->transform.position(), engine::Vec3(0, 0, 0));
  EXPECT_EQ(sr->color, engine::Color::rgba8(255, 255, 255, 150));
  EXPECT_EQ(sr->sortingOrder, 12);
  white->SortingLayerName("Panel");
  EXPECT_EQ(sr->sortingLayer, "Panel");
  // An empty name leaves the layer as it was.
  white->SortingLayerName("");
  EXPECT_EQ(sr->sortingLayer, "Panel");

  white->ShowWithFade(true);
  StepToATick(g);
  // This fade starts from opaque, not from the translucent 150 shown before, and loses 0.05 a
  // tick: one tick leaves 0.95, three leave 0.85.
  EXPECT_NEAR(sr->color.a, 1.0f - 0.05f * g.world().fixedTicksLastFrame(), 1e-5);
  ASSERT_TRUE(StepUntil(
      g, [&] { return !o->activeSelf(); }, 120));
  EXPECT_FALSE(white->showWithFade);
}

// The capsule menu of the play scene.
struct Capsule {
  engine::GameObject* small;
  engine::GameObject* menu;
  game::MenuZbk* zbk;
  engine::SpriteRenderer* hammer;
  // Needs the play scene loaded. The closed menu is inactive at this point and findAny still finds
  // it.
  explicit Capsule(TestGame& g) {
    small = g.findAny("MenuZbkSmall");
    menu = g.findAny("MenuZbk");
    zbk = engine::componentOf<game::MenuZbk>(menu);
    auto* item = g.findAny("ItemBreaker");
    hammer = engine::componentOf<engine::SpriteRenderer>(item);
  }
};

TEST(CapsuleMenu, OpensExactlyToItsPlaceOverTheBackdropAndClosesBackIntoTheCapsule) {
  TestGame g;
  EnterMenuAnswered(g);
  ASSERT_TRUE(g.load("Gameplay"));
  g.advance(1.5);
  Capsule c(g);
  ASSERT_NE(c.zbk, nullptr);
  ASSERT_NE(c.hammer, nullptr);
  EXPECT_FALSE(c.menu->activeSelf());
  // Place and layer are noted before the menu opens, since closing has to restore both.
  const engine::Vec3 home = c.small->transform.position();
  const std::string hammerLayer = c.hammer->sortingLayer;

  ASSERT_EQ(g.press("MenuZbkSmall"), "MenuZbkSmall");
  EXPECT_TRUE(c.menu->activeSelf());
  EXPECT_FALSE(c.small->activeSelf());
  ASSERT_TRUE(StepUntil(
      g, [&] { return !c.zbk->move; }, 120));
  // Exact equality: the last step must land on the place, not merely come near it.
  EXPECT_EQ(c.menu->transform.position(), engine::Vec3(0, 0.13f, 0));
  // Not equality, because arriving ends the growth even when the full size is not reached; the
  // next test pins that case.
  EXPECT_LE(c.menu->transform.localScale.x, c.zbk->sizeDefault);
  // True if at least one sprite at or below the object would be drawn. Inactive children are
  // walked too, but count only if they are enabled and active in the hierarchy.
  auto drawn = [&](engine::GameObject* o) {
    for (auto* sr : o->getComponentsInChildren<engine::SpriteRenderer>(true))
      if (sr->enabled() && sr->gameObject().activeInHierarchy()) return true;
    return false;
  };
  engine::GameObject* egg = g.findAny("BigEgg");
  EXPECT_TRUE(egg->activeSelf()) << "hidden, not deactivated: its routines go on";
  EXPECT_FALSE(drawn(egg));
  EXPECT_EQ(c.hammer->sortingLayer, "LevelNumbers");
  auto* backdrop = &c.zbk->panelWhiteClass->gameObject();
  EXPECT_TRUE(backdrop->activeSelf());
  EXPECT_EQ(backdrop->getComponent<engine::SpriteRenderer>()->sortingLayer, "Panel");

  ASSERT_EQ(g.press("ButtonCloseMenuZbk"), "ButtonCloseMenuZbk");
  ASSERT_TRUE(StepUntil(
      g, [&] { return !c.zbk->moveBack; }, 120));
  EXPECT_FALSE(c.menu->activeSelf());
  // The menu goes back to the capsule's x and y, but its z is 0 whatever the capsule's was.
  EXPECT_EQ(c.menu->transform.position(), engine::Vec3(home.x, home.y, 0));
  EXPECT_EQ(c.menu->transform.localScale.x, c.small->transform.localScale.x);
  EXPECT_TRUE(c.small->activeSelf());
  EXPECT_TRUE(drawn(egg));
  EXPECT_FALSE(backdrop->activeSelf());
  EXPECT_EQ(c.hammer->sortingLayer, hammerLayer);
}

TEST(CapsuleMenu, ArrivingBeforeFullSizeStopsGrowingThere) {
  TestGame g;
  EnterMenuAnswered(g);
  ASSERT_TRUE(g.load("Gameplay"));
  g.advance(1.5);
  Capsule c(g);
  ASSERT_NE(c.zbk, nullptr);
  // A capsule one step from the open place, far smaller than the open menu.
  c.small->transform.setPosition(0.3f, 0.13f, 0);
  c.small->transform.localScale = {0.2f, 0.2f, 1};
  c.menu->transform.setPosition(0.3f, 0.13f, 0);
  c.menu->transform.localScale = {0.2f, 0.2f, 1};
  // A single direct call: it covers the remaining 0.3 and grows the menu once, so the scale is 0.2
  // plus one zoomValue when the move ends.
  c.zbk->Move(true);
  EXPECT_FALSE(c.zbk->move);
  EXPECT_NEAR(c.menu->transform.localScale.x, 0.2f + c.zbk->zoomValue, 1e-6);
  // Ten more frames must add nothing, which shows that the growth ended together with the move.
  g.step(10);
  EXPECT_NEAR(c.menu->transform.localScale.x, 0.2f + c.zbk->zoomValue, 1e-6);
}

}  // namespace
