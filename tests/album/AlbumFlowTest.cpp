/*
 * Plays a stage until some animals are revealed, looks them up in the album and goes back to the
 * same stage. Preferences carry the state between the two scenes, while the game manager's flags
 * decide where Back leads and whether the stage panel shows. The row, the coins and the count of
 * opened eggs are therefore noted before the album opens and compared after the return.
 */
#include <map>
#include <set>

#include "album/AlbumFixture.h"
#include "game/stage/BigEgg.h"
#include "platform/engine/Lookup.h"

namespace album_test {
namespace {

// The saved row of the play scene: everything it stores to resume a stage.
std::map<std::string, std::string> SavedRow(const platform::Preferences& prefs) {
  std::map<std::string, std::string> row;
  for (const auto& [key, value] : prefs.all()) {
    const bool rowKey = key.rfind("Egg", 0) == 0 || key == "GameplaySaves" || key == "BackgroundSave" ||
                        key == "HammerVisible" || key == "VelocityDouble";
    // Both the text and the number under the key are kept, so a change shows whichever kind it
    // holds.
    if (rowKey) row[key] = prefs.getString(key, "") + "|" + std::to_string(prefs.getInt(key, 0));
  }
  return row;
}

// Animals the play scene has recorded as revealed.
std::set<std::string> Revealed(const platform::Preferences& prefs) {
  std::set<std::string> out;
  // A name counts only with its QTD partner, which leaves out other flags saved as "true".
  for (const auto& [key, value] : prefs.all())
    if (prefs.getString(key, "") == "true" && prefs.has("QTD" + key)) out.insert(key);
  return out;
}

TEST_F(AlbumFixture, AnimalsRevealedInPlayShowInColourAndBackShowsThePanelThenPlayResumesTheStage) {
  ASSERT_TRUE(g.load("Gameplay"));
  g.advance(2.0);
  // Bounded at 400 presses, or about two minutes of game time, so a play scene that reveals
  // nothing fails below instead of hanging.
  for (int i = 0; i < 400 && Revealed(g.prefs()).size() < 3; ++i) {
    g.press("BigEgg");
    g.advance(0.3);
  }
  const auto revealed = Revealed(g.prefs());
  ASSERT_GE(revealed.size(), 3u) << "the play scene revealed too few animals";
  const auto row = SavedRow(g.prefs());
  ASSERT_TRUE(row.count("GameplaySaves")) << "a stage in progress is saved";
  const int stageCoins = g.prefs().getInt("QTDCOINSGAMEPLAY");
  int opened = 0;
  for (int k = 1; k <= 10; ++k)
    opened += g.prefs().getString((k < 10 ? "Egg0" : "Egg") + std::to_string(k) + "Visible") == "false";

  game::GameManager::instance()->showSplash = false;
  Open();
  EXPECT_EQ(TheAlbum().CalcUniqueZbt(), static_cast<int>(revealed.size()));
  EXPECT_EQ(Digit("ContTotal1"), static_cast<int>(revealed.size()));
  std::set<std::string> inColour;
  for (int page = 0; page <= TheAlbum().maxPagina; ++page) {
    GoToPage(page);
    // Slot 3 of page 1 is place 19, index 18. The second bound stops at the last animal on a page
    // that is not full.
    for (int i = 1; i <= 16 && page * 16 + i <= TheAlbum().qtdCharacters; ++i)
      if (ColorOf(Slot(i)) == kWhite) inColour.insert(Catalogue()[page * 16 + i - 1]);
  }
  EXPECT_EQ(inColour, revealed);

  WaitForFade();
  ASSERT_EQ(g.press("ButtonBack"), "ButtonBack");
  ASSERT_TRUE(WaitUntil([&] { return g.world().sceneName() == "Gameplay"; }, 2.0));
  g.advance(1.0);
  auto* bigEgg = engine::componentOf<game::BigEgg>(g.find("BigEgg"));
  ASSERT_NE(bigEgg, nullptr);
  EXPECT_TRUE(bigEgg->PanelVisible()) << "the album returns to the stage panel";
  EXPECT_FALSE(game::GameManager::instance()->showPanel) << "the play scene took the flag";
  EXPECT_EQ(g.prefs().getInt("QTDCOINSGAMEPLAY"), stageCoins) << "the stage's coins stay on offer";
  EXPECT_EQ(SavedRow(g.prefs()), row);

  // Play resumes the saved row.
  g.advance(2.0);
  ASSERT_EQ(g.press("ButtonPlay"), "ButtonPlay");
  g.advance(1.0);
  bigEgg = engine::componentOf<game::BigEgg>(g.find("BigEgg"));
  ASSERT_NE(bigEgg, nullptr);
  EXPECT_FALSE(bigEgg->PanelVisible());
  EXPECT_EQ(bigEgg->eggsOpened, opened);
  EXPECT_EQ(g.prefs().getInt("QTDCOINSGAMEPLAY"), stageCoins);
}

}  // namespace
}  // namespace album_test
