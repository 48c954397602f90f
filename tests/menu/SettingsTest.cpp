// The settings panel: volumes, sound, reduced motion and consent, kept across launches; the
// policy and the version; Esc closes it.
#include <gtest/gtest.h>

#include <string>

#include "game/effects/Shake.h"
#include "game/menu/PanelSettings.h"
#include "support/Files.h"
#include "support/MenuTestSupport.h"

namespace {

using menu_test::Device;
using menu_test::EnterMenuAnswered;
using testing_support::TestGame;

// The object must exist and carry a TextLabel, as neither pointer is checked.
std::string Text(TestGame& g, const std::string& name) {
  return g.findAny(name)->getComponent<engine::TextLabel>()->text;
}

// What the window does with Esc first: the active components may take it, the last made first.
bool OfferBack(TestGame& g) {
  // Components are collected first and asked afterwards, so an onBack that closes a panel does not
  // change the objects while they are being walked. The first one to take the key ends the search.
  std::vector<engine::Component*> offered;
  g.world().forEachObject(true, [&](engine::GameObject& o) {
    for (auto& c : o.components())
      if (c->enabled()) offered.push_back(c.get());
  });
  for (auto it = offered.rbegin(); it != offered.rend(); ++it)
    if ((*it)->onBack()) return true;
  return false;
}

// Options that keep the prefs on disk in the given folder, so that two games started on it one
// after the other share them.
app::AppOptions Kept(const std::string& dir) {
  app::AppOptions o = testing_support::testOptions();
  o.memoryStore = false;
  o.dataDir = dir;
  return o;
}

// Plays two launches on one folder. The inner block ends the first game before the second is
// built, so whatever the second one knows it has read from disk.
TEST(Settings, VolumesSoundAndMotionReachTheMixerAndAreKeptForTheNextLaunch) {
  const std::string dir = testing_support::makeTempDir();
  {
    TestGame g(Kept(dir));
    EnterMenuAnswered(g);
    ASSERT_EQ(g.press("ButtonSettings"), "ButtonSettings");
    ASSERT_NE(g.find("PanelSettings"), nullptr);
    EXPECT_EQ(Text(g, "MusicValue"), "100%");
    // Each press takes off a tenth: 100, 90, 80, 70%.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(g.press("MusicDown"), "MusicDown");
    ASSERT_EQ(g.press("EffectsDown"), "EffectsDown");
    // From 90% the first press reaches 100% and the other two must leave it there.
    for (int i = 0; i < 3; ++i) g.press("EffectsUp");  // no further than full
    ASSERT_EQ(g.press("SoundToggle"), "SoundToggle");
    ASSERT_EQ(g.press("MotionToggle"), "MotionToggle");
    EXPECT_EQ(Text(g, "MusicValue"), "70%");
    EXPECT_EQ(Text(g, "EffectsValue"), "100%");
    EXPECT_EQ(Text(g, "SoundValue"), "OFF");
    EXPECT_EQ(Text(g, "MotionValue"), "ON");
    EXPECT_FLOAT_EQ(g.world().soundLedger().musicVolume(), 0.7f);
    EXPECT_TRUE(g.world().soundLedger().muted());
    // The music playing now sounds at the new volume.
    bool looping = false;
    // The looping voice stands for the music. Its own volume stays as it is and the music volume
    // is multiplied in when it is heard: a voice at 0.5 sounds at 0.35. The flag catches the case
    // where no voice loops and the loop would check nothing.
    for (const auto& v : g.world().soundLedger().voices())
      if (v.loop) {
        looping = true;
        EXPECT_FLOAT_EQ(g.world().soundLedger().audible(v), v.volume * 0.7f);
      }
    EXPECT_TRUE(looping) << "the menu music plays";
    EXPECT_EQ(Text(g, "SettingsVersion"), "Version " VANTRY_VERSION);
    // The labels and the mixer change with the press; the prefs are read only after a frame has
    // run.
    g.step();
    EXPECT_FLOAT_EQ(g.prefs().getFloat("VOLUMEMUSIC"), 0.7f);
    EXPECT_EQ(g.prefs().getString("MUTE"), "true");
    EXPECT_EQ(g.prefs().getString("REDUCEDMOTION"), "true");
  }
  TestGame again(Kept(dir));
  // This game never opens the settings, so three frames after the start must be enough to bring
  // the stored values back.
  again.step(3);
  EXPECT_FLOAT_EQ(again.world().soundLedger().musicVolume(), 0.7f);
  EXPECT_FLOAT_EQ(again.world().soundLedger().effectsVolume(), 1.0f);
  EXPECT_TRUE(again.world().soundLedger().muted());
  EXPECT_TRUE(game::GameManager::instance()->settings.reducedMotion);
  // The overload with an error code reports a failure there instead of throwing, so a folder that
  // cannot be removed does not fail the test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(Settings, AMuteFromOutsideTheGameIsKeptOnlyOnceThePlayerChangesIt) {
  TestGame g;
  // As the command line's --mute does before the first frame.
  g.world().soundLedger().setMuted(true);
  g.step(3);
  // A mute that was there before the first frame counts as the starting state, not as a choice,
  // and is not stored.
  EXPECT_FALSE(g.prefs().has("MUTE"));
  g.world().soundLedger().setMuted(false);  // the window's M key
  g.step();
  EXPECT_EQ(g.prefs().getString("MUTE"), "false");
}

TEST(Settings, WithdrawingConsentStopsCollectionAtOnceAndSaysWhatBecomesOfWhatWasSent) {
  TestGame g;
  EnterMenuAnswered(g);
  g.step(3);
  auto* analytics = g.world().services().analytics;
  ASSERT_TRUE(analytics->collectionEnabled());
  ASSERT_EQ(g.press("ButtonSettings"), "ButtonSettings");
  EXPECT_EQ(Text(g, "ConsentValue"), "ON");

  ASSERT_EQ(g.press("ConsentToggle"), "ConsentToggle");
  // The stored answer runs against intuition: "1" is declined and "0" is agreed.
  EXPECT_EQ(g.prefs().getString("GDPR"), "1");
  // No frame is stepped between the press and this check, so the toggle itself has to stop the
  // collection.
  EXPECT_FALSE(analytics->collectionEnabled()) << "stopped in the same frame";
  EXPECT_EQ(Text(g, "ConsentValue"), "OFF");
  EXPECT_NE(Text(g, "ConsentInfo").find("What was sent"), std::string::npos) << Text(g, "ConsentInfo");
  // The text also names the stored user id under which the data was sent.
  EXPECT_NE(Text(g, "ConsentInfo").find(g.prefs().getString("FIREBASEUSERID")), std::string::npos);

  // Agreeing again is as easy.
  ASSERT_EQ(g.press("ConsentToggle"), "ConsentToggle");
  EXPECT_EQ(g.prefs().getString("GDPR"), "0");
  EXPECT_TRUE(analytics->collectionEnabled());
}

TEST(Settings, PolicyOpensTheInstalledPageAndEscClosesThePanel) {
  TestGame g;
  EnterMenuAnswered(g);
  ASSERT_EQ(g.press("ButtonSettings"), "ButtonSettings");
  ASSERT_EQ(g.press("SettingsPolicy"), "SettingsPolicy");
  ASSERT_EQ(Device(g).openedLinks.size(), 1u);
  // The prefix is enough here; the page itself is checked with the menu's policy button.
  EXPECT_EQ(Device(g).openedLinks.back().rfind("file:///", 0), 0u);
  EXPECT_EQ(g.prefs().getInt("PRIVACYPOLICY"), 1);

  // A press behind the panel reaches nothing.
  EXPECT_EQ(g.press("ButtonPlay"), "SettingsBackdrop");
  // The panel takes the key, and it is looked for again only after the next frame.
  EXPECT_TRUE(OfferBack(g));
  g.step();
  EXPECT_EQ(g.find("PanelSettings"), nullptr);
}

TEST(Settings, OpenFromTheCapsuleMenuFitsThePlaySceneCamera) {
  TestGame g;
  EnterMenuAnswered(g);
  ASSERT_TRUE(g.load("Gameplay"));
  g.advance(1.5);
  ASSERT_EQ(g.press("MenuZbkSmall"), "MenuZbkSmall");
  // The settings button sits in the capsule menu, which needs time to open before it can be
  // pressed.
  g.advance(1.0);
  ASSERT_EQ(g.press("MenuButtonSettings"), "MenuButtonSettings");
  engine::GameObject* panel = g.find("PanelSettings");
  ASSERT_NE(panel, nullptr);
  // The panel is laid out for a camera of size 5 and scales with the real one: size 5 gives 1,
  // size 6 gives 1.2.
  EXPECT_FLOAT_EQ(panel->transform.localScale.x, g.world().mainCamera()->orthographicSize / 5.0f);
  EXPECT_EQ(g.press("SettingsClose"), "SettingsClose");
  EXPECT_EQ(g.find("PanelSettings"), nullptr);
}

TEST(Settings, ReducedMotionShowsAQuarterOfEachShakeAndCountsTheSame) {
  TestGame g;
  EnterMenuAnswered(g);
  auto& shaker = g.world().createObject("Shaker");
  auto& shake = shaker.addComponent<game::Shake>();
  shake.active = true;
  g.step(10);
  const float full = shaker.transform.localEulerAngles.z;
  // Without a swing under way, a quarter of zero would pass the check below.
  ASSERT_NE(full, 0.0f);
  game::GameManager::instance()->settings.reducedMotion = true;
  const float angle = shake.angle;
  g.step(1);
  // Only the angle shown is reduced, so a swing of 8 degrees turns the object by 2. The
  // component's own angle keeps its full value, and the shake runs its course as before.
  EXPECT_FLOAT_EQ(shaker.transform.localEulerAngles.z, shake.angle * 0.25f);
  EXPECT_NE(shake.angle, angle) << "the swing itself goes on";
}

}  // namespace
