// Every integer the game keeps in the store at the ends of the 32-bit range, then the menu, a
// stage, the album and the videos scene played on it: nothing may overflow (the sanitizer build
// stops on the first signed overflow), and every counter the play adds to holds at the limit.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "app/vantry/Autoplay.h"
#include "game/album/Trovary.h"
#include "support/TestGame.h"

namespace {

using testing_support::TestGame;

// Integers the game reads or writes under a fixed key.
const char* const kIntKeys[] = {"STAGE",
                                "NumeroFaseReal",
                                "TOTALCOINS",
                                "TOTALGEMS",
                                "QTDCOINSGAMEPLAY",
                                "QTDGEMSGAMEPLAY",
                                "TOTALZBT",
                                "TOTALEGGSOPENED",
                                "PLAYEDTIMES",
                                "QTDOPENCOLLECTION",
                                "QTDOPENITEMCOLLECTION",
                                "QTDVOTE",
                                "PRIVACYPOLICY",
                                "CLICKSNEWVERSION",
                                "NumberClosedLinkGames",
                                "VIDEOEGG",
                                "LASTVIDEOEGG",
                                "VIDEOSWATCHED",
                                "VIDEOSWATCHEDTOTAL",
                                "VIDEOSWATCHEDTROPHIES",
                                "VIDEOSDOUBLEWATCHED",
                                "VIDEOSWATCHEDHAMMER",
                                "VIDEOS2XWATCHED",
                                "QTDINTERSTITIALTOTAL",
                                "LASTSTAGEDELETED",
                                "VERSION_UPG",
                                "EGGS_AIR",
                                "EGGS_GRASS",
                                "EGGS_ICE",
                                "EGGS_LAND",
                                "EGGS_SEA",
                                "EGGS_WATER",
                                "EGGS_DESERT"};

// Counters that the play below adds to: at the top they must stay there, at the bottom they
// must have moved (which shows that the play reached them).
const char* const kCountersPlayed[] = {"PLAYEDTIMES",     "PRIVACYPOLICY",      "TOTALZBT",
                                       "TOTALEGGSOPENED", "QTDOPENCOLLECTION",  "QTDOPENITEMCOLLECTION",
                                       "VIDEOSWATCHED",   "VIDEOSWATCHEDTOTAL", "VIDEOSWATCHEDTROPHIES"};

std::vector<std::string> catalogue() {
  TestGame g;
  g.step();
  g.load("Trovary");
  return g.find("Trovary")->getComponent<game::Trovary>()->listAnimalsFull;
}

// Runs frames for `seconds` of game time, pressing what a patient player would.
void playFor(TestGame& g, app::Autoplayer& player, double seconds) {
  const double end = g.world().time() + seconds;
  while (g.world().time() < end) {
    player.tick();
    g.world().frame(1.0 / 60.0);
  }
}

class CountersAtTheLimits : public ::testing::TestWithParam<int> {};

TEST_P(CountersAtTheLimits, MenuStageAlbumAndVideosPlayWithoutOverflow) {
  const int limit = GetParam();
  const std::vector<std::string> animals = catalogue();
  ASSERT_FALSE(animals.empty());

  auto options = testing_support::testOptions();
  options.ads = "auto";
  options.adsLoadDelay = 0.2;
  options.adsVideoLength = 0.5;
  TestGame g(options, false);
  auto& prefs = g.prefs();
  for (const char* key : kIntKeys) prefs.setInt(key, limit);
  for (const auto& name : animals) {
    prefs.setString(name, "true");
    prefs.setInt("QTD" + name, limit);
  }
  prefs.setString("GDPR", "1");
  ASSERT_TRUE(prefs.commit());
  g.app().boot();
  std::ostringstream progress;
  app::Autoplayer player(g.app(), 1, progress);

  g.step(2);
  ASSERT_EQ(g.world().sceneName(), "Splash");
  g.advance(2.0);
  EXPECT_EQ(g.press("ButtonPolicy"), "ButtonPolicy");
  g.advance(1.0);

  ASSERT_TRUE(g.load("Gameplay"));
  playFor(g, player, 150.0);

  ASSERT_TRUE(g.load("Trovary"));
  g.advance(1.5);
  EXPECT_EQ(g.press("ZibbetGrupo1"), "ZibbetGrupo1");  // opens the detail
  g.advance(3.0);
  EXPECT_EQ(g.press("ZibbetGrupo1"), "ZibbetGrupo1");  // and the creature speaks
  g.advance(1.0);

  ASSERT_TRUE(g.load("Videos"));
  g.advance(2.0);
  EXPECT_EQ(g.press("ButtonPlay"), "ButtonPlay");
  g.advance(3.0);
  ASSERT_TRUE(g.load("Splash"));
  g.advance(1.0);

  for (const char* key : kCountersPlayed) {
    ASSERT_TRUE(prefs.has(key)) << key;
    if (limit == INT_MAX)
      EXPECT_EQ(prefs.getInt(key), INT_MAX) << key << " did not hold at the top";
    else
      EXPECT_GT(prefs.getInt(key), INT_MIN) << key << " was never counted, so the play did not reach it";
  }
  for (const auto& [key, value] : prefs.all()) {
    if (limit == INT_MAX && key.rfind("QTD", 0) == 0 && value.kind == platform::PrefKind::Int) {
      EXPECT_GT(value.i, 0) << key << " wrapped";
    }
  }
  EXPECT_GE(prefs.getInt("TOTALCOINS"), 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, CountersAtTheLimits, ::testing::Values(INT_MAX, INT_MIN),
                         [](const auto& info) { return info.param == INT_MAX ? "Top" : "Bottom"; });

}  // namespace
