/*
 * Checks the album screen by saving reveals and flags first, opening the scene, and then reading
 * its parts by name. The catalogue, the found counter and the background are settled by what is
 * stored, or by the device's hour, when the scene opens, so a changed input needs another opening
 * before it can show. Page arrows act at once, whereas Back and Home wait for the opening fade and
 * leave through a fade of their own. The way out reads and clears the game manager's flags and
 * adds the time spent to a stored total.
 */
#include <algorithm>
#include <set>
#include <tuple>

#include "album/AlbumFixture.h"
#include "game/effects/Rotation.h"
#include "platform/backends/ScriptedDevice.h"

namespace album_test {
namespace {

using Album = AlbumFixture;

TEST_F(Album, ShowsTheWholeCatalogueSortedInPagesOfSixteenWithOnlyTheFoundInColour) {
  const std::set<std::string> found = {"ant-0001-GD", "deer_baby-0001-L", "lion-0001-L", "shark-0003-S",
                                       "zebra-0002-L"};
  for (const auto& name : found) Reveal(name);
  Reveal("not-an-animal");  // keys that name no animal are not counted
  Open();

  auto& album = TheAlbum();
  ASSERT_EQ(album.qtdCharacters, 117);
  // Pages count from 0: 117 is 7 * 16 + 5, so page 7 is the last and holds five animals.
  EXPECT_EQ(album.maxPagina, 7);
  EXPECT_TRUE(std::is_sorted(Catalogue().begin(), Catalogue().end()));
  EXPECT_EQ(album.CalcUniqueZbt(), 5);
  EXPECT_EQ(std::set<std::string>(album.listAnimalsUser.begin(), album.listAnimalsUser.end()), found);

  std::set<std::string> seenInColour;
  for (int page = 0; page <= album.maxPagina; ++page) {
    GoToPage(page);
    for (int i = 1; i <= 16; ++i) {
      const int place = page * 16 + i;
      SCOPED_TRACE("page " + std::to_string(page) + " slot " + std::to_string(i));
      // On the last page, slot 6 would be place 118. Slots past the end must lose both picture and
      // star, or they would keep those of the page before.
      if (place > 117) {
        EXPECT_EQ(Sprite(Slot(i)).spritePath(), "");
        EXPECT_FALSE(Obj("Star" + std::to_string(i)).activeSelf());
        continue;
      }
      const std::string& name = Catalogue()[place - 1];
      const bool inColour = ColorOf(Slot(i)) == kWhite;
      // A glowing animal not found yet has a silhouette picture of its own.
      const std::string& shown = Sprite(Slot(i)).spritePath();
      EXPECT_TRUE(shown == "Sprites/Animals/" + name || (!inColour && shown == "Sprites/Silhouettes/" + name))
          << shown;
      EXPECT_EQ(inColour, found.count(name) == 1) << name;
      if (inColour) {
        seenInColour.insert(name);
      } else {
        EXPECT_EQ(ColorOf(Slot(i)), kBlack) << name;
      }
    }
  }
  EXPECT_EQ(seenInColour, found);
}

TEST_F(Album, PageArrowsAreGreyAtTheEndsAndTurnAtOnceDuringTheOpeningFade) {
  Open();
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(ColorOf("ButtonLeft"), kGrey);
  EXPECT_EQ(ColorOf("ButtonRight"), kWhite);

  g.press("ButtonLeft");
  EXPECT_EQ(Page(), 0) << "a grey arrow does not turn";
  g.press("ButtonRight");
  EXPECT_EQ(Page(), 1) << "the right arrow works before the fade ends";
  // No tick has run since the album opened, so the page turned while the fade was still in
  // progress.
  EXPECT_TRUE(TheAlbum().showPanelBlack);
  EXPECT_EQ(ColorOf("ButtonLeft"), kWhite);

  GoToPage(7);
  EXPECT_EQ(ColorOf("ButtonRight"), kGrey);
  g.press("ButtonRight");
  EXPECT_EQ(Page(), 7);
  GoToPage(0);
  EXPECT_EQ(ColorOf("ButtonLeft"), kGrey);
  EXPECT_EQ(ColorOf("ButtonRight"), kWhite);
}

TEST_F(Album, GoldenAnimalsCarryATurningStarFoundOrNot) {
  Reveal("panda-0001-L");
  Open();
  const int panda = PlaceOf("panda-0001-L"), orca = PlaceOf("orca-0001-SI"), lion = PlaceOf("lion-0001-L");
  for (auto [place, colour, starred] :
       {std::tuple{panda, kWhite, true}, std::tuple{orca, kBlack, true}, std::tuple{lion, kBlack, false}}) {
    // Places start at 1, so one is taken off before dividing and put back for the slot: place 16
    // is page 0, slot 16, and place 17 is page 1, slot 1.
    GoToPage((place - 1) / 16);
    const int slot = (place - 1) % 16 + 1;
    EXPECT_EQ(ColorOf(Slot(slot)), colour) << place;
    auto& star = Obj("Star" + std::to_string(slot));
    EXPECT_EQ(star.activeSelf(), starred) << place;
    if (starred) {
      auto* rotation = star.getComponent<game::Rotation>();
      ASSERT_NE(rotation, nullptr);
      EXPECT_TRUE(rotation->active);
      EXPECT_TRUE(rotation->rightDirection);
      const float before = star.transform.localEulerAngles.z;
      g.step(3);
      // A turn to the right lowers the z angle.
      EXPECT_LT(star.transform.localEulerAngles.z, before) << "turns to the right";
    }
  }
}

struct CounterCase {
  int found;
  std::vector<int> digits;  // units, tens, hundreds
  float x;
};

TEST_F(Album, FoundCounterHasThreeLayouts) {
  const CounterCase cases[] = {{0, {0, -1, -1}, -0.2f},  {9, {9, -1, -1}, -0.2f}, {10, {0, 1, -1}, -0.09f},
                               {99, {9, 9, -1}, -0.09f}, {100, {0, 0, 1}, 0.0f},  {117, {7, 1, 1}, 0.0f}};
  Open();
  // A copy, because the catalogue belongs to the album object and the loop opens the scene again
  // for each case.
  const std::vector<std::string> all = Catalogue();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found);
    // Only the name keys are cleared. The cases grow, so a QTD key left from an earlier one
    // belongs to an animal that is revealed again here.
    for (const auto& name : all) g.prefs().remove(name);
    for (int i = 0; i < c.found; ++i) Reveal(all[i]);
    Open();
    EXPECT_EQ(TheAlbum().CalcUniqueZbt(), c.found);
    EXPECT_EQ(Digits("ContTotal", 3), c.digits);
    auto p = Obj("CountTotal").transform.position();
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, -1.23f);
    g.step(2);
    EXPECT_EQ(Sprite("ContTotal1").spritePath(), "Sprites/Digits/" + std::to_string(c.digits[0]));
    // An unused place has an empty picture path. With 117 animals the hundreds digit can be
    // nothing but 1.
    EXPECT_EQ(Sprite("ContTotal3").spritePath(), c.digits[2] < 0 ? "" : "Sprites/Digits/1");
  }
}

TEST_F(Album, OpeningFadeKeepsBackAndHomeGreyUntilItEnds) {
  g.prefs().setInt("QTDOPENCOLLECTION", 4);
  Open();
  EXPECT_EQ(g.prefs().getInt("QTDOPENCOLLECTION"), 5);
  EXPECT_EQ(ColorOf("ButtonBack"), kGrey);
  EXPECT_EQ(ColorOf("ButtonHome"), kGrey);
  EXPECT_EQ(Obj("PanelBlack").transform.position(), engine::Vec3(0, 0, 0));
  EXPECT_GT(ColorOf("PanelBlack").a, 0.9f);

  // Both presses fall within the fade of about 0.7 s. They must be dropped, not remembered, which
  // is why the scene is checked once more after the fade has ended.
  g.press("ButtonBack");
  g.press("ButtonHome");
  g.advance(0.3);
  EXPECT_EQ(g.world().sceneName(), "Trovary");
  EXPECT_EQ(ColorOf("ButtonBack"), kGrey);
  EXPECT_LT(ColorOf("PanelBlack").a, 0.9f) << "fading";

  ASSERT_TRUE(WaitUntil([&] { return !TheAlbum().showPanelBlack; }, 1.0));
  EXPECT_EQ(ColorOf("ButtonBack"), kWhite);
  EXPECT_EQ(ColorOf("ButtonHome"), kWhite);
  EXPECT_EQ(ColorOf("PanelBlack").a, 0.0f);
  EXPECT_EQ(Obj("PanelBlack").transform.position(), engine::Vec3(-30, 0, 0));
  g.advance(0.5);
  EXPECT_EQ(g.world().sceneName(), "Trovary");
  EXPECT_EQ(Obj("PanelBlack").transform.position(), engine::Vec3(-30, 0, 0)) << "stays parked";
}

TEST_F(Album, BackReturnsToTheMenuWhenOpenedFromIt) {
  auto* gm = game::GameManager::instance();
  gm->showSplash = true;
  Open();
  WaitForFade();
  // Read before leaving, as the album object does not outlive its scene.
  const double opened = TheAlbum().hourStartScreen;
  ASSERT_EQ(g.press("ButtonBack"), "ButtonBack");
  ASSERT_TRUE(WaitUntil([&] { return g.world().sceneName() != "Trovary"; }, 2.0));
  EXPECT_EQ(g.world().sceneName(), "Splash");
  EXPECT_FALSE(gm->showSplash);
  EXPECT_FALSE(gm->showPanel);
  const double minutes = (g.world().time() - opened) / 60.0;
  // The stored total is in minutes, so the allowed tenth of a second is divided by 60 as well.
  EXPECT_NEAR(g.prefs().getFloat("TOTALTIMETROVARY"), minutes, 0.1 / 60);
}

TEST_F(Album, BackReturnsToTheStagePanelWhenOpenedFromThePlayScene) {
  auto* gm = game::GameManager::instance();
  gm->showSplash = false;
  g.prefs().setFloat("TOTALTIMETROVARY", 2.5f);
  Open();
  WaitForFade();
  ASSERT_EQ(g.press("ButtonBack"), "ButtonBack");
  // Stops as soon as the play scene is asked for. Once that scene runs it takes the panel flag for
  // itself, and the check below would come too late.
  ASSERT_TRUE(WaitUntil(
      [&] { return g.world().pendingScene() == "Gameplay" || g.world().sceneName() != "Trovary"; }, 2.0));
  EXPECT_TRUE(gm->showPanel);
  EXPECT_GT(g.prefs().getFloat("TOTALTIMETROVARY"), 2.5f) << "adds to what was stored";
}

TEST_F(Album, HomeAlwaysReturnsToTheMenu) {
  auto* gm = game::GameManager::instance();
  gm->showSplash = true;
  Open();
  WaitForFade();
  ASSERT_EQ(g.press("ButtonHome"), "ButtonHome");
  ASSERT_TRUE(WaitUntil([&] { return g.world().sceneName() != "Trovary"; }, 2.0));
  EXPECT_EQ(g.world().sceneName(), "Splash");
  EXPECT_FALSE(gm->showSplash);
  EXPECT_FALSE(gm->showPanel);
}

TEST_F(Album, BackgroundFollowsTheDevicesHour) {
  // The hours stand on both sides of each change: day runs from 6 through 19, night from 20
  // through 5.
  const std::pair<int, const char*> cases[] = {{0, "Night"}, {5, "Night"},  {6, "Day"},
                                               {19, "Day"},  {20, "Night"}, {23, "Night"}};
  for (auto [hour, picture] : cases) {
    g.app().scriptedDevice()->time.hour = hour;
    Open();
    EXPECT_EQ(Sprite("Background").spritePath(), std::string("Sprites/Backgrounds/") + picture) << hour;
  }
}

}  // namespace
}  // namespace album_test

namespace album_test {
namespace {

using Album = AlbumFixture;

// A glowing animal not found yet shows its plain silhouette, crisp; found, its own picture.
TEST_F(Album, AGlowingAnimalNotFoundShowsItsPlainSilhouette) {
  const std::string firefly = "firefly-0001-G";
  Open();
  const int place = PlaceOf(firefly);
  GoToPage((place - 1) / 16);
  const std::string slot = Slot((place - 1) % 16 + 1);
  EXPECT_EQ(Sprite(slot).spritePath(), "Sprites/Silhouettes/" + firefly);
  EXPECT_EQ(ColorOf(slot), engine::Color::rgba8(0, 0, 0, 255));

  Reveal(firefly);
  // Revealing only writes preferences, so the album is loaded again to show it. The slot stays
  // right because the order goes by name, found or not.
  ASSERT_TRUE(g.load("Trovary"));
  g.step();
  GoToPage((place - 1) / 16);
  EXPECT_EQ(Sprite(slot).spritePath(), "Sprites/Animals/" + firefly);
  EXPECT_EQ(ColorOf(slot), engine::Color::rgba8(255, 255, 255, 255));
}

}  // namespace
}  // namespace album_test
