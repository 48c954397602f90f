/*
 * Checks when the rewarded-video controller raises its reward flag and when it counts a video as
 * loaded. The fixture's tests play the ad network by hand, sending events as commands; the last
 * test builds its own game, whose ads run by the game clock.
 */
#include <gtest/gtest.h>

#include "game/ads/AdsController.h"
#include "support/TestGame.h"

using testing_support::TestGame;
using testing_support::testOptions;

namespace {

struct AdsFixture : ::testing::Test {
  TestGame g;
  game::AdsController* ads = nullptr;
  void SetUp() override {
    g.step();
    g.advance(0.15);
    // Fetched after the first frames have run, and checked for null because the tests use it
    // directly.
    ads = game::AdsController::instance();
    ASSERT_NE(ads, nullptr);
  }
  int reloads() { return g.logCount("ReloadRewarded!"); }
};

TEST_F(AdsFixture, ARewardWatchedToTheEndRaisesTheFlagOnce) {
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  ads->ShowRewardedVideo();
  g.cmd({{"cmd", "ads"}, {"event", "reward"}});
  EXPECT_TRUE(ads->rewardedVideoFinished);
  EXPECT_EQ(g.logCount("Win Reward!"), 1);
  g.cmd({{"cmd", "ads"}, {"event", "closed"}});
  EXPECT_FALSE(ads->RewardedIsLoaded()) << "the next video is loading";
  EXPECT_TRUE(ads->rewardedVideoFinished) << "pending until a caller pays it";
}

TEST_F(AdsFixture, AVideoClosedEarlyPaysNothingAndLoadsTheNext) {
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  ads->ShowRewardedVideo();
  g.cmd({{"cmd", "ads"}, {"event", "closed"}});
  // The flag comes from the "reward" event, not from closing: no reward was sent here.
  EXPECT_FALSE(ads->rewardedVideoFinished);
  EXPECT_FALSE(ads->RewardedIsLoaded());
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  EXPECT_TRUE(ads->RewardedIsLoaded()) << "a new video took the old one's place";
}

TEST_F(AdsFixture, LoadAndShowFailuresStartANewLoadAtOnce) {
  g.cmd({{"cmd", "ads"}, {"event", "failload"}});
  EXPECT_FALSE(ads->RewardedIsLoaded());
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  EXPECT_TRUE(ads->RewardedIsLoaded());
  ads->ShowRewardedVideo();
  g.cmd({{"cmd", "ads"}, {"event", "failshow"}});
  EXPECT_FALSE(ads->RewardedIsLoaded());
  EXPECT_FALSE(ads->rewardedVideoFinished);
  // The accepted command stands as evidence that a new load was already waiting after the failed
  // show.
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
  // 0.7 s is past the load delay of 0.5 s.
  g.advance(0.7);
  auto* ads = game::AdsController::instance();
  EXPECT_TRUE(ads->RewardedIsLoaded());
  ads->ShowRewardedVideo();
  g.advance(0.5);
  EXPECT_FALSE(ads->rewardedVideoFinished);
  // 0.5 s left the video of 1.0 s half played; these 0.6 s bring it to 1.1 s, past its end.
  g.advance(0.6);
  EXPECT_TRUE(ads->rewardedVideoFinished);
}

}  // namespace
