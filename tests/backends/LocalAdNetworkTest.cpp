/*
 * Drives the local ad network with a clock fed by hand and checks which callbacks a rewarded video
 * fires, and in what order. A typical test builds a network from settings and a seed, creates a
 * video, hooks its callbacks, then calls load() and show(). Time moves only through update(now),
 * so delayed loads finish and videos run out inside that call. The callbacks are turned into a
 * list of names, and comparing the whole list catches extra or misordered events as well as absent
 * ones. Later tests replace the video or a handler while a callback runs, and let a video outlive
 * its network.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backends/LocalAdNetwork.h"

using platform::AdsSettings;
using platform::LocalAdNetwork;
using platform::RewardedVideo;

namespace {

// Records every event of one video by name.
std::shared_ptr<RewardedVideo> watched(std::shared_ptr<RewardedVideo> video,
                                       std::vector<std::string>& events) {
  // Each handler keeps a reference to the caller's list, so the list must exist for as long as the
  // video may still fire.
  video->onLoaded = [&events] { events.push_back("loaded"); };
  video->onOpening = [&events] { events.push_back("opening"); };
  video->onRewardEarned = [&events] { events.push_back("reward"); };
  video->onClosed = [&events] { events.push_back("closed"); };
  video->onFailedToLoad = [&events] { events.push_back("failload"); };
  video->onFailedToShow = [&events] { events.push_back("failshow"); };
  return video;
}

// A load started at 0 is ready at 1, and a video shown then ends at 6; the times in the tests
// follow from these values.
AdsSettings autoSettings() {
  AdsSettings s;
  s.loadDelay = 1.0;
  s.fillRate = 1.0;
  s.videoLength = 5.0;
  return s;
}

AdsSettings manualSettings() {
  AdsSettings s = autoSettings();
  s.manual = true;
  return s;
}

using Events = std::vector<std::string>;

}  // namespace

TEST(LocalAdNetwork, ALoadSucceedsAfterItsDelayOfTheGameClock) {
  LocalAdNetwork ads(autoSettings(), 1);
  Events events;
  auto video = watched(ads.createRewarded("unit"), events);
  ads.update(10.0);
  video->load();
  // The clock stood at 10 when load() was called, so the load is due at 10 + 1 = 11: 10.99 is
  // still too early and exactly 11 is enough.
  ads.update(10.5);
  EXPECT_FALSE(video->isLoaded());
  ads.update(10.99);
  EXPECT_TRUE(events.empty());
  ads.update(11.0);
  EXPECT_TRUE(video->isLoaded());
  EXPECT_EQ(events, Events{"loaded"});
  ads.update(20.0);
  EXPECT_EQ(events, Events{"loaded"});
}

TEST(LocalAdNetwork, TheDelayCountsFromTheFirstUpdateWhenNoClockWasSeenYet) {
  LocalAdNetwork ads(autoSettings(), 1);
  Events events;
  auto video = watched(ads.createRewarded("unit"), events);
  video->load();
  // No time was known at load(), so 100 becomes the start and the load is due at 101. Counted from
  // zero, it would already be finished here.
  ads.update(100.0);
  EXPECT_FALSE(video->isLoaded());
  ads.update(101.0);
  EXPECT_TRUE(video->isLoaded());
}

TEST(LocalAdNetwork, NoFillFailsTheLoad) {
  AdsSettings s = autoSettings();
  s.fillRate = 0.0;
  LocalAdNetwork ads(s, 1);
  Events events;
  auto video = watched(ads.createRewarded("unit"), events);
  ads.update(0.0);
  video->load();
  ads.update(1.0);
  EXPECT_FALSE(video->isLoaded());
  EXPECT_EQ(events, Events{"failload"});
}

TEST(LocalAdNetwork, TheFillRateIsASeededShareOfLoads) {
  AdsSettings s = autoSettings();
  s.fillRate = 0.5;
  // Makes 200 loads on one network and returns a string with 1 for each filled load and 0 for each
  // unfilled one, so two seeds can be compared load by load.
  auto fills = [&](std::uint64_t seed) {
    LocalAdNetwork ads(s, seed);
    std::string pattern;
    double now = 0.0;
    for (int i = 0; i < 200; ++i) {
      auto video = ads.createRewarded("unit");
      ads.update(now);
      video->load();
      // One second is exactly the load delay, so every load is settled before the next video is
      // created.
      now += 1.0;
      ads.update(now);
      pattern += video->isLoaded() ? '1' : '0';
    }
    return pattern;
  };
  std::string a = fills(42);
  EXPECT_EQ(a, fills(42));
  EXPECT_NE(a, fills(43));
  auto filled = std::count(a.begin(), a.end(), '1');
  // A rate of 0.5 gives about 100 fills in 200 loads, with a standard deviation near 7, so the
  // bounds leave more than five deviations on either side.
  EXPECT_GT(filled, 60);
  EXPECT_LT(filled, 140);
}

TEST(LocalAdNetwork, AVideoWatchedToTheEndPaysThenCloses) {
  LocalAdNetwork ads(autoSettings(), 1);
  Events events;
  auto video = watched(ads.createRewarded("unit"), events);
  ads.update(0.0);
  video->load();
  ads.update(1.0);
  video->show();
  EXPECT_EQ(events, (Events{"loaded", "opening"}));
  // Showing uses up the load at once, not when the video ends.
  EXPECT_FALSE(video->isLoaded());
  ads.update(3.0);
  auto view = ads.view();
  EXPECT_TRUE(view.showing);
  // Shown at 1 and now at 3, the video has played 2 of its 5 seconds and is due to end at 6.
  EXPECT_DOUBLE_EQ(view.elapsed, 2.0);
  EXPECT_DOUBLE_EQ(view.length, 5.0);
  ads.update(5.9);
  EXPECT_EQ(events.size(), 2u);
  ads.update(6.0);
  EXPECT_EQ(events, (Events{"loaded", "opening", "reward", "closed"}));
  EXPECT_FALSE(ads.view().showing);
  EXPECT_FALSE(video->isLoaded());
  ads.update(30.0);
  EXPECT_EQ(events.size(), 4u);
}

TEST(LocalAdNetwork, AVideoClosedEarlyClosesWithoutReward) {
  LocalAdNetwork ads(autoSettings(), 1);
  Events events;
  auto video = watched(ads.createRewarded("unit"), events);
  ads.update(0.0);
  video->load();
  ads.update(1.0);
  video->show();
  ads.update(4.0);
  // Three of the five seconds have played, so closing now gives no reward.
  ads.closeVideo();
  EXPECT_EQ(events, (Events{"loaded", "opening", "closed"}));
  EXPECT_FALSE(ads.view().showing);
  // The video would have ended at 6; neither passing that time nor closing a second time may add
  // an event.
  ads.update(10.0);
  ads.closeVideo();
  EXPECT_EQ(events, (Events{"loaded", "opening", "closed"}));
}

TEST(LocalAdNetwork, ShowFailsWhenSetToFailOrWhenNothingIsLoaded) {
  {
    LocalAdNetwork ads(autoSettings(), 1);
    Events events;
    auto video = watched(ads.createRewarded("unit"), events);
    video->show();
    EXPECT_EQ(events, Events{"failshow"});
  }
  AdsSettings s = autoSettings();
  s.failShow = true;
  LocalAdNetwork ads(s, 1);
  Events events;
  auto video = watched(ads.createRewarded("unit"), events);
  ads.update(0.0);
  video->load();
  ads.update(1.0);
  ASSERT_TRUE(video->isLoaded());
  video->show();
  EXPECT_EQ(events, (Events{"loaded", "failshow"}));
  EXPECT_FALSE(ads.view().showing);
  // A failed show uses up the loaded video too, so another load is needed before the next try.
  EXPECT_FALSE(video->isLoaded());
}

TEST(LocalAdNetwork, ManualModeWaitsForInjectedEvents) {
  LocalAdNetwork ads(manualSettings(), 1);
  Events events;
  EXPECT_FALSE(ads.inject("loaded"));  // no video yet
  auto video = watched(ads.createRewarded("unit"), events);
  ads.update(0.0);
  video->load();
  ads.update(100.0);
  EXPECT_FALSE(video->isLoaded());
  EXPECT_TRUE(events.empty());

  EXPECT_TRUE(ads.inject("loaded"));
  EXPECT_TRUE(video->isLoaded());
  video->show();
  ads.update(1000.0);
  EXPECT_TRUE(ads.view().showing);
  // Elapsed time stops at the video's length, and in manual mode reaching it neither pays nor
  // closes.
  EXPECT_DOUBLE_EQ(ads.view().elapsed, 5.0);
  EXPECT_EQ(events, (Events{"loaded", "opening"}));
  EXPECT_TRUE(ads.inject("reward"));
  EXPECT_TRUE(ads.inject("closed"));
  EXPECT_FALSE(ads.view().showing);
  // A known event name is accepted while a video is live, whatever state that video is in; an
  // unknown or empty name is refused and fires nothing.
  EXPECT_TRUE(ads.inject("failload"));
  EXPECT_TRUE(ads.inject("failshow"));
  EXPECT_FALSE(ads.inject("explode"));
  EXPECT_FALSE(ads.inject(""));
  EXPECT_EQ(events, (Events{"loaded", "opening", "reward", "closed", "failload", "failshow"}));
}

TEST(LocalAdNetwork, OnlyTheMostRecentVideoIsLive) {
  LocalAdNetwork ads(autoSettings(), 1);
  Events first, second;
  auto old = watched(ads.createRewarded("unit"), first);
  ads.update(0.0);
  old->load();
  // The first video's load is still pending here, and creating the second one must silence it for
  // good.
  auto current = watched(ads.createRewarded("unit"), second);
  current->load();
  ads.update(2.0);
  EXPECT_TRUE(ads.inject("reward"));
  // On a replaced video even show() stays silent, where a live video with nothing loaded would
  // report failshow.
  old->show();
  old->load();
  ads.update(10.0);
  EXPECT_TRUE(first.empty());
  EXPECT_FALSE(old->isLoaded());
  EXPECT_EQ(second, (Events{"loaded", "reward"}));

  current.reset();
  EXPECT_FALSE(ads.inject("loaded"));  // the game let go of its video: nothing is live
}

// The game's adapter reloads from inside the close and failure callbacks, dropping its only
// reference to the video whose callback is running.
TEST(LocalAdNetwork, CallbacksMayReplaceTheVideoFromInside) {
  struct Adapter {
    LocalAdNetwork& ads;
    std::shared_ptr<RewardedVideo> video;
    int rewards = 0, loads = 0, closes = 0;
    void reload() {
      // This assignment may release the video whose callback is still on the stack, so the network
      // has to keep that video alive until the callback returns.
      video = ads.createRewarded("unit");
      video->onLoaded = [this] { ++loads; };
      video->onRewardEarned = [this] { ++rewards; };
      video->onClosed = [this] {
        ++closes;
        reload();
      };
      video->onFailedToLoad = [this] { reload(); };
      video->onFailedToShow = [this] { reload(); };
      video->load();
    }
  };
  LocalAdNetwork ads(autoSettings(), 7);
  Adapter adapter{ads, nullptr};
  ads.update(0.0);
  adapter.reload();
  double now = 0.0;
  // A round takes six seconds: one to load and five to play, and the close starts the next load.
  // The first video is ready at 1 and closes at 6; the fifth closes at 30.
  for (int round = 0; round < 5; ++round) {
    now += 1.0;
    ads.update(now);
    ASSERT_TRUE(adapter.video->isLoaded());
    adapter.video->show();
    now += 5.0;
    ads.update(now);
  }
  EXPECT_EQ(adapter.rewards, 5);
  EXPECT_EQ(adapter.closes, 5);
  EXPECT_EQ(adapter.loads, 5);
  // The close at 30 started a sixth load, which is due at 31.
  EXPECT_FALSE(adapter.video->isLoaded());
  now += 1.0;
  ads.update(now);
  EXPECT_TRUE(adapter.video->isLoaded());

  // A failed show replaces the video from inside show() itself.
  auto before = adapter.video.get();
  ads.closeVideo();
  ASSERT_TRUE(ads.inject("failshow"));
  // The new video is created before the old reference is dropped, so the two addresses cannot
  // coincide by reuse.
  EXPECT_NE(adapter.video.get(), before);
}

TEST(LocalAdNetwork, AVideoReplacedDuringTheRewardNeverClosesAfterwards) {
  LocalAdNetwork ads(autoSettings(), 1);
  Events events;
  auto video = watched(ads.createRewarded("unit"), events);
  std::shared_ptr<RewardedVideo> next;
  // Takes the place of the recording handler, so it has to note the reward itself. Creating the
  // next video here means the closed event that normally follows has no live video to go to.
  video->onRewardEarned = [&] {
    events.push_back("reward");
    next = ads.createRewarded("unit");
    video.reset();
  };
  ads.update(0.0);
  video->load();
  ads.update(1.0);
  video->show();
  ads.update(6.0);
  EXPECT_EQ(events, (Events{"loaded", "opening", "reward"}));
  EXPECT_FALSE(ads.view().showing);
}

TEST(LocalAdNetwork, AHandlerMayReplaceItselfWhileRunning) {
  LocalAdNetwork ads(manualSettings(), 1);
  auto video = ads.createRewarded("unit");
  int calls = 0;
  video->onLoaded = [&] {
    ++calls;
    video->onLoaded = [&calls, big = std::string(1000, 'x')] { calls += 100; };
  };
  ads.inject("loaded");
  ads.inject("loaded");
  // The first handler adds 1 and its replacement adds 100, so 101 means each ran exactly once.
  EXPECT_EQ(calls, 101);
}

TEST(LocalAdNetwork, AVideoThatOutlivesTheNetworkIsInert) {
  std::shared_ptr<RewardedVideo> video;
  Events events;
  {
    LocalAdNetwork ads(autoSettings(), 1);
    video = watched(ads.createRewarded("unit"), events);
  }
  video->load();
  video->show();
  EXPECT_FALSE(video->isLoaded());
  EXPECT_TRUE(events.empty());
}
