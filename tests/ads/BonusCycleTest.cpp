// The whole bonus cycle through the real play scene: videos watched, the bonus egg played, and
// back in the videos scene.
#include "ads/VideosFixture.h"
#include "game/core/GameManager.h"
#include "game/stage/BigEgg.h"

namespace videos_test {
namespace {

class BonusCycle : public VideosFixture {
 protected:
  // Taps the bonus egg open, and taps past its reveal, until the game is back in "Videos".
  void PlayBonusEgg() {
    ASSERT_EQ(g.world().sceneName(), "Gameplay");
    for (int i = 0; i < 600 && g.world().sceneName() != "Videos"; ++i) {
      if (g.find("BigEgg")) g.press("BigEgg");
      g.advance(0.4);
    }
    ASSERT_EQ(g.world().sceneName(), "Videos");
    g.advance(1.5);
  }
};

TEST_F(BonusCycle, FiveVideosThenTheBonusEggThenNoPulse) {
  Enter(0);
  game::GameManager::instance()->showSplash = true;  // came in from the menu's trophy button
  for (int i = 0; i < 5; ++i) WatchVideo(true);
  ASSERT_EQ(Pref("VIDEOSWATCHED"), 5);
  ASSERT_TRUE(Button().makeZoom);

  VideoReady();
  g.press("ButtonPlay");
  g.advance(1.0);
  ASSERT_EQ(g.world().sceneName(), "Gameplay");
  EXPECT_EQ(Pref("VIDEOEGG"), 5);

  PlayBonusEgg();
  EXPECT_EQ(Pref("LASTVIDEOEGG"), 5);
  EXPECT_FALSE(g.prefs().has("VIDEOEGG"));
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 5);
  EXPECT_EQ(Digit("VideoNumber1"), 5);
  EXPECT_FALSE(Button().makeZoom);
  EXPECT_EQ(g.find("ButtonPlay")->transform.localScale.x, Button().scaleButtonDefault);
  EXPECT_EQ(ColorOf("ButtonPlay").a, 1.0f) << "a count at a bonus keeps the button usable";

  // Entered from the menu, but after the bonus egg the way back leads to the stage panel.
  g.press("ButtonBack");
  g.advance(1.5);
  ASSERT_EQ(g.world().sceneName(), "Gameplay");
  EXPECT_TRUE(g.find("BigEgg")->getComponent<game::BigEgg>()->PanelVisible());
}

TEST_F(BonusCycle, AfterTheHundredVideoEggTheCountStartsAgain) {
  Enter(100, 50);
  ASSERT_TRUE(Button().makeZoom);
  g.press("ButtonPlay");
  g.advance(1.0);
  PlayBonusEgg();
  EXPECT_EQ(Pref("LASTVIDEOEGG"), 100);
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 0);
  EXPECT_EQ(Digit("VideoNumber1"), 0);
  EXPECT_EQ(Digit("VideoNumber3"), -1);
  EXPECT_FLOAT_EQ(CounterX(), -0.39f);
  EXPECT_FALSE(Button().makeZoom);

  WatchVideo(true);
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 1);
}

}  // namespace
}  // namespace videos_test
