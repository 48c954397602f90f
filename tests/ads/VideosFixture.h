#pragma once
// The videos scene, headless, with the ad network driven by hand.
#include <gtest/gtest.h>

#include <string>

#include "game/ads/ButtonPlayVideo.h"
#include "game/ads/Videos.h"
#include "game/stage/StageNumbers.h"
#include "support/TestGame.h"

namespace videos_test {

class VideosFixture : public ::testing::Test {
 protected:
  testing_support::TestGame g;

  // Loads "Videos" with the counters as the player left them; the scene is still black.
  void Load(int watched, int lastEgg = 0) {
    g.step();
    g.prefs().setInt("VIDEOSWATCHED", watched);
    g.prefs().setInt("LASTVIDEOEGG", lastEgg);
    ASSERT_TRUE(g.load("Videos"));
  }
  // Loads the scene and waits for its fade-in and its first look at the ad network.
  void Enter(int watched, int lastEgg = 0) {
    Load(watched, lastEgg);
    g.advance(1.5);
  }
  void Ads(const std::string& event) {
    ASSERT_TRUE(g.cmd({{"cmd", "ads"}, {"event", event}})["ok"].get<bool>());
  }
  // A video is ready, and the scene has had the time to notice.
  void VideoReady() {
    Ads("loaded");
    g.advance(1.1);
  }
  // Loads a video, presses play and ends the video, watched to the end or closed early; then
  // leaves the player the 3 s the button wants between presses.
  void WatchVideo(bool toTheEnd) {
    VideoReady();
    ASSERT_EQ(g.press("ButtonPlay"), "ButtonPlay");
    g.step(2);
    ASSERT_TRUE(VideoOnScreen());
    if (toTheEnd) Ads("reward");
    Ads("closed");
    g.step(2);
    g.advance(2.0);
  }
  bool VideoOnScreen() { return g.world().services().ads->view().showing; }

  game::ButtonPlayVideo& Button() { return *g.find("ButtonPlay")->getComponent<game::ButtonPlayVideo>(); }
  game::Videos& Scene() { return *g.find("Videos")->getComponent<game::Videos>(); }
  engine::Color ColorOf(const std::string& name) {
    return g.find(name)->getComponent<engine::SpriteRenderer>()->color;
  }
  int Digit(const std::string& name) {
    return g.find(name)->getComponent<game::StageNumbers>()->numeroEscolhido;
  }
  float CounterX() { return g.find("VideoNumbers")->transform.position().x; }
  int Pref(const std::string& key) { return g.prefs().getInt(key, -1); }
};

}  // namespace videos_test
