/*
 * Drives the menu scene through a test game and checks the consent question, the preferences that
 * entering the menu reads or writes, and the moving scenery. The order is the same throughout: set
 * any preferences, enter the menu, then look at objects, components and preferences, because
 * entering is what acts on the stored values. Consent tests go in with EnterMenu and meet the
 * panel themselves, while the others use EnterMenuAnswered so that the scenery is already running.
 * Tests about a later launch share a data directory between games.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/creatures/Zibbet.h"
#include "game/menu/FlyingBird.h"
#include "game/menu/GDPR.h"
#include "game/menu/MoveZbtSplash.h"
#include "game/telemetry/FirebaseController.h"
#include "support/MenuTestSupport.h"

namespace {

using menu_test::CountNamed;
using menu_test::EnterMenu;
using menu_test::EnterMenuAnswered;
using menu_test::SplashOf;
using menu_test::StepUntil;
using testing_support::TestGame;

// A game whose preferences outlive it, so that a second one is the next launch.
struct Launches {
  std::string dir = testing_support::makeTempDir("vantry-menu");
  app::AppOptions options() const {
    auto o = testing_support::testOptions();
    // Kept in memory, the answer would go with the first TestGame and the next launch would ask
    // again.
    o.memoryStore = false;
    o.dataDir = dir;
    return o;
  }
  // Declare a Launches before the games that use it: locals are destroyed in reverse order, so the
  // directory goes after the last game has closed.
  ~Launches() {
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// An answer alone does not bring these back: they stay inactive after Yes and become active only
// once the panel is closed.
const char* kHiddenUntilAnswered[] = {"ButtonPlay", "ButtonTrovary", "ButtonFacebook", "ButtonMail"};

TEST(Consent, FirstLaunchAsksAndHoldsBackTheMenuUntilClosed) {
  Launches l;
  {
    // The inner scope ends this game before the next one opens the same directory, as quitting and
    // relaunching would.
    TestGame g(l.options());
    EnterMenu(g);
    EXPECT_TRUE(g.findAny("PanelGDPR")->activeSelf());
    EXPECT_TRUE(g.findAny("CanvasGDPR")->activeSelf());
    EXPECT_TRUE(g.findAny("TextGDPR")->activeSelf());
    EXPECT_FALSE(g.findAny("ButtonGDPRClose")->activeSelf());
    for (const char* name : kHiddenUntilAnswered) EXPECT_FALSE(g.findAny(name)->activeSelf()) << name;

    const engine::Vec3 tree = g.findAny("AnimalTree")->transform.position();
    const engine::Vec3 wall = g.findAny("AnimalWall")->transform.position();
    const engine::Vec3 walker = g.findAny("ZibbetSplash")->transform.position();
    // Running animations bring the tree animal up after 4 s, so 8 s without movement shows that no
    // routine has started behind the panel.
    g.advance(8.0);
    EXPECT_FALSE(SplashOf(g).animationsPlaying);
    EXPECT_EQ(CountNamed(g, "FlyingBird"), 0);
    EXPECT_EQ(g.findAny("AnimalTree")->transform.position(), tree);
    EXPECT_EQ(g.findAny("AnimalWall")->transform.position(), wall);
    EXPECT_EQ(g.findAny("ZibbetSplash")->transform.position(), walker);
    // A press on a hidden button lands on the consent backdrop.
    EXPECT_EQ(g.press("ButtonTrophy"), "CanvasGDPR");

    // press gives back the name of the object that took the press, so this also shows that nothing
    // lies over the button.
    EXPECT_EQ(g.press("ButtonGDPRYes"), "ButtonGDPRYes");
    // Mind the sense of the flag: agreeing stores "0" and refusing stores "1".
    EXPECT_EQ(g.prefs().getString("GDPR", ""), "0");
    EXPECT_TRUE(g.findAny("TextGDPRYes")->activeSelf());
    EXPECT_TRUE(g.findAny("ButtonGDPRClose")->activeSelf());
    for (const char* name : kHiddenUntilAnswered) EXPECT_FALSE(g.findAny(name)->activeSelf()) << name;

    EXPECT_EQ(g.press("ButtonGDPRClose"), "ButtonGDPRClose");
    EXPECT_FALSE(g.findAny("PanelGDPR")->activeSelf());
    EXPECT_FALSE(g.findAny("CanvasGDPR")->activeSelf());
    for (const char* name : kHiddenUntilAnswered) EXPECT_TRUE(g.findAny(name)->activeSelf()) << name;
    EXPECT_EQ(g.findAny("ButtonPolicy")->transform.position(), engine::Vec3(0, -4.5f, 0));
    EXPECT_TRUE(SplashOf(g).animationsPlaying);
    EXPECT_EQ(CountNamed(g, "FlyingBird"), 1);
    g.advance(0.5);
    EXPECT_NE(g.findAny("ZibbetSplash")->transform.position(), walker);
  }
  TestGame next(l.options());
  EnterMenu(next);
  EXPECT_FALSE(next.findAny("PanelGDPR")->activeSelf());
  for (const char* name : kHiddenUntilAnswered) EXPECT_TRUE(next.findAny(name)->activeSelf()) << name;
  EXPECT_TRUE(SplashOf(next).animationsPlaying);
  EXPECT_EQ(next.prefs().getString("GDPR", ""), "0");
}

// A later visit records the stored answer again, so a refusal stays a refusal.
TEST(Consent, LaterLaunchesKeepTheAnswerAndStartTheServicesWithIt) {
  struct Case {
    const char* button;
    const char* stored;
    bool collecting;
  };
  for (const Case& c : {Case{"ButtonGDPRYes", "0", true}, Case{"ButtonGDPRNo", "1", false}}) {
    SCOPED_TRACE(c.button);
    Launches l;
    {
      TestGame g(l.options());
      EnterMenu(g);
      g.press(c.button);
      g.press("ButtonGDPRClose");
      EXPECT_EQ(g.prefs().getString("GDPR", ""), c.stored);
    }
    // The second visit reads whatever the first one wrote back, so a refusal turned into consent
    // on the way would show up here.
    for (int visit = 0; visit < 2; ++visit) {
      TestGame g(l.options());
      EnterMenu(g);
      g.step(2);
      EXPECT_EQ(g.prefs().getString("GDPR", ""), c.stored);
      auto* fc = g.world().instance<game::FirebaseController>();
      ASSERT_NE(fc, nullptr);
      // The controller connects whatever the answer was; only startFire and the collection setting
      // follow it.
      EXPECT_TRUE(fc->connected);
      EXPECT_EQ(fc->startFire, c.collecting);
      ASSERT_NE(g.world().services().analytics, nullptr);
      EXPECT_EQ(g.world().services().analytics->collectionEnabled(), c.collecting);
      EXPECT_FALSE(g.findAny("PanelGDPR")->activeSelf());
      EXPECT_TRUE(g.findAny("ButtonPlay")->activeSelf());
    }
  }
}

TEST(Consent, AnUnreadableStoredAnswerAsksAgain) {
  TestGame g;
  // This is neither of the two stored answers, so the menu must ask, and must leave the text alone
  // until a button is pressed.
  g.prefs().setString("GDPR", "maybe");
  EnterMenu(g);
  EXPECT_TRUE(g.findAny("PanelGDPR")->activeSelf());
  EXPECT_FALSE(g.findAny("ButtonPlay")->activeSelf());
  EXPECT_EQ(g.prefs().getString("GDPR", ""), "maybe");
}

TEST(Consent, ShowPanelFindsItsObjectsOnce) {
  TestGame g;
  EnterMenu(g);
  auto* panel = g.findAny("PanelGDPR")->getComponent<game::GDPR>();
  engine::GameObject* text = panel->textGDPR;
  // Entering the menu has already filled this field; if it had not, the null at the end would
  // prove nothing.
  ASSERT_NE(text, nullptr);
  panel->textGDPR = nullptr;  // a second look-up would find it again
  panel->ShowPanel();
  EXPECT_EQ(panel->textGDPR, nullptr);
}

TEST(SplashKeys, DataVersionBecomesFourOnlyWhenAbsentOrZero) {
  struct Case {
    bool present;
    int stored;
    int expected;
  };
  // A stored zero counts as no version and becomes 4, while 3 is not raised and 7 is not lowered.
  for (const Case& c : {Case{false, 0, 4}, Case{true, 0, 4}, Case{true, 3, 3}, Case{true, 7, 7}}) {
    SCOPED_TRACE(c.stored);
    TestGame g;
    if (c.present) g.prefs().setInt("VERSION_UPG", c.stored);
    EnterMenuAnswered(g);
    // The default of -1 matches no expected value, so a key that was never written cannot pass.
    EXPECT_EQ(g.prefs().getInt("VERSION_UPG", -1), c.expected);
  }
}

TEST(SplashKeys, MusicResumesFromAStoredPositionAndForgetsIt) {
  TestGame g;
  g.prefs().setFloat("TimeMusic", 3.5f);
  EnterMenuAnswered(g);
  EXPECT_FALSE(g.prefs().has("TimeMusic"));
  auto& splash = SplashOf(g);
  ASSERT_NE(splash.som, nullptr);
  EXPECT_TRUE(splash.som->isPlaying());
  if (splash.som->clipLength() > 4.0) {
    // The stored 3.5 s plus two frames of a sixtieth gives about 3.533 s. A clip of 4 s or less
    // skips this check.
    EXPECT_NEAR(splash.HoraMusic(), 3.5 + 2.0 / 60, 0.05);
  }

  // Zero is not a position to resume from: the key stays and the music plays from its beginning.
  TestGame zero;
  zero.prefs().setFloat("TimeMusic", 0.0f);
  EnterMenuAnswered(zero);
  EXPECT_TRUE(zero.prefs().has("TimeMusic"));
  EXPECT_LT(SplashOf(zero).HoraMusic(), 0.1f);
}

TEST(SplashKeys, PlayedTimesCountsRunsNotVisits) {
  TestGame g;
  EnterMenuAnswered(g);
  EXPECT_EQ(g.prefs().getInt("PLAYEDTIMES", 0), 1);
  EXPECT_TRUE(menu_test::Manager(g).gameStarted);
  // Loading the scene again in the same TestGame is a second visit within one run, so the count
  // stays at 1.
  ASSERT_TRUE(g.load("Splash"));
  g.step(2);
  EXPECT_EQ(g.prefs().getInt("PLAYEDTIMES", 0), 1);
}

TEST(Scenery, WallAnimalsNeverStartWithTheHippoAndNeverRepeat) {
  TestGame g;
  EnterMenuAnswered(g);
  auto& splash = SplashOf(g);
  // The draw is random, so the excluded number gets 200 chances to slip through, with the last
  // animal set back before each.
  for (int i = 0; i < 200; ++i) {
    splash.lastWallAnimal = game::Splash::kWallAnimals;  // as at the first appearance
    EXPECT_NE(splash.DrawWallAnimal(), game::Splash::kWallAnimals);
  }
  std::set<int> seen;
  int previous = splash.DrawWallAnimal();
  for (int i = 0; i < 500; ++i) {
    int n = splash.DrawWallAnimal();
    ASSERT_NE(n, previous);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, game::Splash::kWallAnimals);
    seen.insert(n);
    previous = n;
  }
  // A draw that merely alternated between two numbers would pass the checks in the loop; the set
  // shows that five different ones come up.
  EXPECT_EQ(seen.size(), 5u);
}

TEST(Scenery, StartAnimationsStartsTheRoutinesOnce) {
  TestGame g;
  EnterMenuAnswered(g);  // the menu start and the consent routine have both asked already
  SplashOf(g).StartAnimations();
  EXPECT_EQ(CountNamed(g, "FlyingBird"), 1);
  // The tree animal comes up once, 4 s in; two tree routines would move it twice as fast.
  g.advance(4.1);
  const engine::Vec3 a = g.findAny("AnimalTree")->transform.position();
  g.step(5);
  const engine::Vec3 b = g.findAny("AnimalTree")->transform.position();
  // One routine moves the animal 5 x 0.02 = 0.1 units in five steps; two would move it 0.2, far
  // outside the tolerance.
  EXPECT_NEAR(engine::distance(a, b), 5 * 0.02f, 1e-4);
}

TEST(Scenery, TitleBreathesAgainstThePlayButton) {
  TestGame g;
  EnterMenuAnswered(g);
  auto* title = g.findAny("Titulo");
  auto* play = g.findAny("ButtonPlay");
  const float t0 = title->transform.localScale.x, p0 = play->transform.localScale.x;
  g.advance(0.5);
  const float grown = title->transform.localScale.x - t0;
  EXPECT_GT(grown, 0.0f);
  // The button shrinks three times as much as the title grows: 0.01 more on the title is 0.03 less
  // on the button.
  EXPECT_NEAR(play->transform.localScale.x - p0, -3 * grown, 1e-4);
  const auto& s = SplashOf(g);
  for (int i = 0; i < 1200; ++i) {
    g.step();
    // The scale may pass either limit by one step before it turns back; the 1e-5 is for float
    // rounding.
    ASSERT_LE(title->transform.localScale.x, s.scaleMaxTituloBotao + s.velocidadeTituloBotao + 1e-5f);
    ASSERT_GE(title->transform.localScale.x, s.scaleMinTituloBotao - s.velocidadeTituloBotao - 1e-5f);
  }
}

TEST(Scenery, ABirdFlyingRightFacesRightAndLeavesPastItsEnd) {
  TestGame g;
  EnterMenuAnswered(g);
  auto* bird = g.world().instantiate("Prefabs/FlyingBird", engine::Vec3(0, 0, 0));
  EXPECT_FALSE(bird->activeSelf());
  // The bird does not stay where it was asked for: it waits here, inactive, until Move sends it
  // off.
  EXPECT_EQ(bird->transform.position(), engine::Vec3(6, 6, 0));
  // The 2.4 is the x the bird must pass before it goes, and 0.2 is its scale.
  bird->getComponent<game::FlyingBird>()->Move(-2.37f, -0.056f, 0.003f, 2.4f, 0.2f);
  EXPECT_TRUE(bird->activeSelf());
  EXPECT_EQ(bird->transform.localEulerAngles.y, 180.0f);
  EXPECT_EQ(bird->transform.localScale.x, 0.2f);
  float lastX = bird->transform.position().x;
  ASSERT_TRUE(StepUntil(
      g,
      [&] {
        // This test must come first: once the bird is destroyed the pointer may not be read, and
        // lastX keeps the last position seen.
        if (!g.world().alive(bird)) return true;
        lastX = bird->transform.position().x;
        return false;
      },
      2000));
  EXPECT_GT(lastX, 2.4f);
  EXPECT_LT(lastX, 2.4f + 0.01f);
}

TEST(Scenery, TheWalkingCreatureFliesTheNightPathWithItsNightCreature) {
  TestGame g;
  EnterMenuAnswered(g);
  auto* walker = g.findAny("ZibbetSplash");
  auto* move = walker->getComponent<game::MoveZbtSplash>();
  SplashOf(g).isDay = false;
  // Entering the menu has already started the walker, so start is called again to make it choose
  // its path with isDay now false.
  move->start();
  EXPECT_EQ(move->velocity, 0.008f);
  EXPECT_EQ(walker->transform.position(), engine::Vec3(5, 4.7f, 0));
  EXPECT_EQ(g.findAny("ZibTarget")->transform.position(), engine::Vec3(-3.63f, 2.34f, 0));
  EXPECT_EQ(move->zbtClass->numZibbet, move->numZbtNight);
}

TEST(Scenery, TheWalkingCreatureWalksToTheFarEndPausesAndTurns) {
  TestGame g;
  EnterMenuAnswered(g);
  auto* walker = g.findAny("ZibbetSplash");
  auto* move = walker->getComponent<game::MoveZbtSplash>();
  EXPECT_EQ(move->velocity, 0.004f);
  EXPECT_EQ(g.findAny("ZibStart")->transform.position(), engine::Vec3(3.65f, -2.15f, 0));
  // A positive hourWait marks the pause at the end of the walk. The cap of 2700 steps, 45 s, makes
  // a walker that never arrives fail rather than hang.
  ASSERT_TRUE(StepUntil(
      g, [&] { return move->hourWait > 0; }, 60 * 45));
  EXPECT_LE(walker->transform.position().x, -3.69f + 1e-5f);
  EXPECT_GE(move->timeWait, 2.0f);
  EXPECT_LE(move->timeWait, 5.0f);
  // Six seconds outlasts the longest pause of five, so the walker must have set off again by then.
  ASSERT_TRUE(StepUntil(
      g, [&] { return move->hourWait == 0; }, 60 * 6));
  EXPECT_FALSE(move->moveLeft);
  g.advance(0.5);
  EXPECT_GT(walker->transform.position().x, -3.69f);
}

}  // namespace
