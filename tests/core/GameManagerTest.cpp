#include <gtest/gtest.h>

#include "game/ads/AdsController.h"
#include "game/core/GameManager.h"
#include "platform/backends/ScriptedDevice.h"
#include "support/TestGame.h"

using testing_support::TestGame;
using testing_support::testOptions;

namespace {

TEST(GameManager, FirstAndSecondLaunchDates) {
  std::string dir = testing_support::makeTempDir();
  auto opts = testOptions();
  // The dates must outlive the first game object, so both launches share a store in a folder
  // instead of memory.
  opts.memoryStore = false;
  opts.dataDir = dir;
  {
    // Passing false holds back the boot, so the device clock is set before the launch code can
    // read it.
    TestGame first(opts, false);
    first.app().scriptedDevice()->time = {2026, 3, 7, 10, 0, 0};
    first.app().boot();
    first.step();
    EXPECT_EQ(first.prefs().getString("DATE_FIRST"), "07/03/2026");
    EXPECT_EQ(first.prefs().getString("DATE_LAST"), "07/03/2026");
    EXPECT_TRUE(game::GameManager::instance()->isFirstAccess);
    // The first game quits and leaves its scope before the second opens the same folder.
    first.cmd({{"cmd", "quit"}});
  }
  {
    TestGame second(opts, false);
    // Day 31 cannot be a month, so the expected text pins the day-first order.
    second.app().scriptedDevice()->time = {2026, 12, 31, 23, 59, 0};
    second.app().boot();
    second.step();
    EXPECT_EQ(second.prefs().getString("DATE_FIRST"), "07/03/2026");
    EXPECT_EQ(second.prefs().getString("DATE_LAST"), "31/12/2026");
    EXPECT_FALSE(game::GameManager::instance()->isFirstAccess);
    second.cmd({{"cmd", "quit"}});
  }
  std::filesystem::remove_all(dir);
}

TEST(GameManager, LoadingHandsOverToTheMenuAndKeepsTheLongLivedObjects) {
  TestGame g;
  EXPECT_EQ(g.world().sceneName(), "Loading");
  g.step();
  EXPECT_EQ(g.world().sceneName(), "Splash");
  for (auto name : {"GameManager", "AdsController", "FbDatabase", "FirebaseController", "RestClient"})
    EXPECT_NE(g.find(name), nullptr) << name;
  EXPECT_EQ(g.find("ManagerSceneLoading"), nullptr);
}

TEST(GameManager, EachSceneStartAsksForOneVideoATenthOfASecondLaterReplacingTheLastOne) {
  TestGame g;  // manual ads: a load completes only when told
  g.step();
  int loadingStart = g.logCount("ReloadRewarded!");
  EXPECT_EQ(loadingStart, 0) << "not before 0.1 s";
  g.advance(0.5);  // the requests of "Loading" and of the menu have run
  int base = g.logCount("ReloadRewarded!");
  EXPECT_EQ(base, 2) << "one request for each of the two scene starts";
  auto* ads = game::AdsController::instance();
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  EXPECT_TRUE(ads->RewardedIsLoaded());
  // Two scene starts within 0.1 s: two reloads, the last video stays, and none is ready meanwhile.
  game::GameManager::instance()->StartScene();
  g.step();
  game::GameManager::instance()->StartScene();
  EXPECT_TRUE(ads->RewardedIsLoaded()) << "the old video stays until the reload runs";
  g.advance(0.2);
  EXPECT_EQ(g.logCount("ReloadRewarded!"), base + 2);
  EXPECT_FALSE(ads->RewardedIsLoaded());
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  EXPECT_TRUE(ads->RewardedIsLoaded());
}

}  // namespace
