/*
 * Runs whole games through TestGame and checks the launch dates, the hand-over from the loading
 * scene to the menu, and the life of a rewarded video. The tests send commands such as "ads"
 * events or move game time with step and advance, then read the outcome from the preferences, the
 * scene name, the log or the AdsController singleton. With manual ads the order of load, reward
 * and close is set by the commands, while the automatic test relies on elapsed time alone.
 */
#include <gtest/gtest.h>

#include "game/ads/AdsController.h"
#include "game/core/GameManager.h"
#include "platform/backends/ScriptedDevice.h"
#include "support/TestGame.h"

using testing_support::TestGame;
using testing_support::testOptions;

namespace {

// Only whole-line matches count, each adding 1. The log also holds lines from earlier steps, so
// tests that look for new lines compare with a count taken before.
int countLines(engine::World& w, const std::string& text) {
  int n = 0;
  for (auto& l : w.log().lines()) n += l == text;
  return n;
}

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
  auto& w = g.world();
  int loadingStart = countLines(w, "ReloadRewarded!");
  EXPECT_EQ(loadingStart, 0) << "not before 0.1 s";
  g.advance(0.5);  // the requests of "Loading" and of the menu have run
  int base = countLines(w, "ReloadRewarded!");
  EXPECT_EQ(base, 2) << "one request for each of the two scene starts";
  auto* ads = game::AdsController::instance();
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  EXPECT_TRUE(ads->RewardedIsLoaded());
  // Two scene starts within 0.1 s: two reloads, the last video stays, and none is ready meanwhile.
  game::GameManager::instance()->StartScene();
  // The step puts the two starts in different frames but within one delay. Each keeps its own
  // request, hence base + 2 below.
  g.step();
  game::GameManager::instance()->StartScene();
  EXPECT_TRUE(ads->RewardedIsLoaded()) << "the old video stays until the reload runs";
  g.advance(0.2);
  EXPECT_EQ(countLines(w, "ReloadRewarded!"), base + 2);
  EXPECT_FALSE(ads->RewardedIsLoaded());
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  EXPECT_TRUE(ads->RewardedIsLoaded());
}

struct AdsFixture : ::testing::Test {
  TestGame g;
  game::AdsController* ads = nullptr;
  void SetUp() override {
    g.step();
    // Lets the delayed requests of the scene starts run first. One that ran later would replace
    // the video a test had just reported as loaded.
    g.advance(0.15);
    ads = game::AdsController::instance();
    ASSERT_NE(ads, nullptr);
  }
  int reloads() { return countLines(g.world(), "ReloadRewarded!"); }
};

TEST_F(AdsFixture, ARewardWatchedToTheEndRaisesTheFlagOnce) {
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  ads->ShowRewardedVideo();
  g.cmd({{"cmd", "ads"}, {"event", "reward"}});
  EXPECT_TRUE(ads->rewardedVideoFinished);
  EXPECT_EQ(countLines(g.world(), "Win Reward!"), 1);
  g.cmd({{"cmd", "ads"}, {"event", "closed"}});
  EXPECT_FALSE(ads->RewardedIsLoaded()) << "the next video is loading";
  EXPECT_TRUE(ads->rewardedVideoFinished) << "pending until a caller pays it";
}

TEST_F(AdsFixture, AVideoClosedEarlyPaysNothingAndLoadsTheNext) {
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  ads->ShowRewardedVideo();
  g.cmd({{"cmd", "ads"}, {"event", "closed"}});
  EXPECT_FALSE(ads->rewardedVideoFinished);
  EXPECT_FALSE(ads->RewardedIsLoaded());
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  EXPECT_TRUE(ads->RewardedIsLoaded()) << "a new video took the old one's place";
}

// The test never asks for a load itself, so each "loaded" after a failure answers the load that
// the failure started.
TEST_F(AdsFixture, LoadAndShowFailuresStartANewLoadAtOnce) {
  g.cmd({{"cmd", "ads"}, {"event", "failload"}});
  EXPECT_FALSE(ads->RewardedIsLoaded());
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  EXPECT_TRUE(ads->RewardedIsLoaded());
  ads->ShowRewardedVideo();
  g.cmd({{"cmd", "ads"}, {"event", "failshow"}});
  EXPECT_FALSE(ads->RewardedIsLoaded());
  EXPECT_FALSE(ads->rewardedVideoFinished);
  EXPECT_TRUE(g.cmd({{"cmd", "ads"}, {"event", "loaded"}})["ok"].get<bool>());
}

TEST_F(AdsFixture, ShowingWithNothingLoadedDoesNothing) {
  EXPECT_FALSE(ads->RewardedIsLoaded());
  ads->ShowRewardedVideo();
  EXPECT_FALSE(g.world().services().ads->view().showing);
  EXPECT_FALSE(ads->rewardedVideoFinished);
}

TEST(Ads, AutoModePlaysTheWholeVideoAndPays) {
  auto opts = testOptions();
  opts.ads = "auto";
  opts.adsLoadDelay = 0.5;
  opts.adsVideoLength = 1.0;
  TestGame g(opts);
  g.step();
  // Covers the 0.1 s request delay plus the 0.5 s load. After the show, 0.5 s is half of the 1.0 s
  // video and 1.1 s is past its end.
  g.advance(0.7);
  auto* ads = game::AdsController::instance();
  EXPECT_TRUE(ads->RewardedIsLoaded());
  ads->ShowRewardedVideo();
  g.advance(0.5);
  EXPECT_FALSE(ads->rewardedVideoFinished);
  g.advance(0.6);
  EXPECT_TRUE(ads->rewardedVideoFinished);
}

}  // namespace
