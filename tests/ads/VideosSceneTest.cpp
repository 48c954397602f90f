// The videos scene: fade-in, the play button's looks, the counter, paid and unpaid videos, the
// bonus-egg pulse and the ways out.
#include <algorithm>

#include "ads/VideosFixture.h"
#include "game/ads/AdsController.h"
#include "game/core/GameManager.h"

namespace videos_test {
namespace {

// The two refused looks differ in kind: the play button keeps its white and drops its alpha to 70,
// while the back button stays opaque and turns dark.
const engine::Color kDimmed = engine::Color::rgba8(255, 255, 255, 70);
const engine::Color kWhite = engine::Color::rgba8(255, 255, 255, 255);
const engine::Color kGrey = engine::Color::rgba8(70, 70, 70, 255);

using VideosScene = VideosFixture;

TEST_F(VideosScene, FadesInThenFollowsWhetherAVideoIsReady) {
  Load(0);
  EXPECT_EQ(g.find("PanelBlack")->transform.position(), engine::Vec3(0, 0, 0));
  EXPECT_EQ(ColorOf("PanelBlack").a, 1.0f);
  EXPECT_EQ(ColorOf("ButtonPlay"), kDimmed);
  EXPECT_EQ(ColorOf("ButtonBack"), kGrey);

  g.advance(0.4);  // half-way: still fading, the back button still refuses presses
  EXPECT_TRUE(Scene().showPanelBlack);
  EXPECT_GT(ColorOf("PanelBlack").a, 0.0f);
  EXPECT_LT(ColorOf("PanelBlack").a, 1.0f);
  EXPECT_EQ(ColorOf("ButtonBack"), kGrey);

  // About 1.5 s have now passed since loading. A finished fade leaves the panel both transparent
  // and parked at x = -30, away from the buttons.
  g.advance(1.1);
  EXPECT_FALSE(Scene().showPanelBlack);
  EXPECT_EQ(g.find("PanelBlack")->transform.position(), engine::Vec3(-30, 0, 0));
  EXPECT_EQ(ColorOf("PanelBlack").a, 0.0f);
  EXPECT_EQ(ColorOf("ButtonBack"), kWhite);
  EXPECT_EQ(ColorOf("ButtonPlay"), kDimmed) << "no video loaded yet";

  VideoReady();
  EXPECT_EQ(ColorOf("ButtonPlay"), kWhite);

  Ads("failload");  // the network drops it and starts loading another
  g.advance(1.1);
  EXPECT_EQ(ColorOf("ButtonPlay"), kDimmed);
}

TEST_F(VideosScene, DimmedButtonIgnoresPresses) {
  Enter(3);
  ASSERT_EQ(ColorOf("ButtonPlay"), kDimmed);
  g.press("ButtonPlay");
  g.step(2);
  EXPECT_FALSE(Button().showVideo);
  EXPECT_FALSE(VideoOnScreen());
  // A refused press must not start the press interval. The field still holds its starting value,
  // minus one interval, so that even a press at time 0 counts as a full interval after the last
  // one.
  EXPECT_EQ(Button().hourClicked, -game::ButtonPlayVideo::kPressInterval);
}

TEST_F(VideosScene, CounterLayoutOnEntry) {
  struct Case {
    int count;
    float x;
    // Places are counted from the right, and -1 marks one that the number does not reach, which
    // keeps it apart from a real zero: 10 gives 0, 1, -1 and 100 gives 0, 0, 1.
    int units, tens, hundreds;
  };
  // The cases sit on both sides of each change in length. The group's x depends on how many digits
  // show, not on the value: -0.39 for one, -0.15 for two, 0 for three.
  const Case cases[] = {{0, -0.39f, 0, -1, -1}, {7, -0.39f, 7, -1, -1}, {10, -0.15f, 0, 1, -1},
                        {42, -0.15f, 2, 4, -1}, {99, -0.15f, 9, 9, -1}, {100, 0.0f, 0, 0, 1},
                        {123, 0.0f, 3, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Load(c.count);
    EXPECT_FLOAT_EQ(CounterX(), c.x);
    EXPECT_FLOAT_EQ(g.find("VideoNumbers")->transform.position().y, -0.62f) << "the group keeps its height";
    EXPECT_EQ(Digit("VideoNumber1"), c.units);
    EXPECT_EQ(Digit("VideoNumber2"), c.tens);
    EXPECT_EQ(Digit("VideoNumber3"), c.hundreds);
  }
}

// One video is "1 VIDEO"; the word keeps its left edge beside the digits whichever it shows,
// also when a paid video turns 1 into 2.
TEST_F(VideosScene, TheWordAfterTheCountIsSingularForOne) {
  // The position is the middle of the picture, so half the drawn width is taken off. A word 2 wide
  // at scale 0.5 and centred on x = 1 begins at 0.5.
  auto leftEdge = [&] {
    auto* word = g.find("TextVideos");
    auto* sr = word->getComponent<engine::SpriteRenderer>();
    return word->transform.position().x - 0.5f * sr->sprite()->worldWidth() * word->transform.lossyScale().x;
  };
  Load(0);
  auto* word = g.find("TextVideos")->getComponent<engine::SpriteRenderer>();
  ASSERT_TRUE(word->sprite());
  // The edge is measured from the counter and not from the screen, because the counter itself
  // shifts at 10 and at 100. Loaded with 0, this baseline belongs to the plural picture.
  const float edge = leftEdge() - CounterX();
  // 21 guards against choosing the singular by the last digit. 1 comes up again after a plural, so
  // the switch is tried both ways.
  for (int count : {1, 0, 2, 1, 21, 100}) {
    SCOPED_TRACE(count);
    Load(count);
    word = g.find("TextVideos")->getComponent<engine::SpriteRenderer>();
    EXPECT_EQ(word->spritePath(), count == 1 ? "Sprites/Videos/TextVideo" : "Sprites/Videos/TextVideos");
    ASSERT_TRUE(word->sprite()) << "the word's picture is generated";
    EXPECT_NEAR(leftEdge() - CounterX(), edge, 1e-4f);
  }
  Enter(1);
  WatchVideo(true);
  EXPECT_EQ(g.find("TextVideos")->getComponent<engine::SpriteRenderer>()->spritePath(),
            "Sprites/Videos/TextVideos");
  EXPECT_NEAR(leftEdge() - CounterX(), edge, 1e-4f);
}

TEST_F(VideosScene, PaidVideoCountsAndMovesTheCounterAtTenAndAtAHundred) {
  // The running total starts away from the count, so 9 to 10 and 20 to 21 show that each is raised
  // by itself; the trophies key has no value set here and ends at 1.
  g.prefs().setInt("VIDEOSWATCHEDTOTAL", 20);
  Enter(9);
  EXPECT_FLOAT_EQ(CounterX(), -0.39f);
  WatchVideo(true);
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 10);
  EXPECT_EQ(Pref("VIDEOSWATCHEDTOTAL"), 21);
  EXPECT_EQ(Pref("VIDEOSWATCHEDTROPHIES"), 1);
  EXPECT_FLOAT_EQ(CounterX(), -0.15f);
  EXPECT_EQ(Digit("VideoNumber1"), 0);
  EXPECT_EQ(Digit("VideoNumber2"), 1);
  EXPECT_FALSE(Button().makeZoom);
  // The flag has to be cleared once the reward is paid, or the same video could be paid again.
  EXPECT_FALSE(game::AdsController::instance()->rewardedVideoFinished);

  Enter(99);
  WatchVideo(true);
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 100);
  EXPECT_FLOAT_EQ(CounterX(), 0.0f);
  EXPECT_EQ(Digit("VideoNumber1"), 0);
  EXPECT_EQ(Digit("VideoNumber2"), 0);
  EXPECT_EQ(Digit("VideoNumber3"), 1);
  // 100 is a milestone and sets the zoom, whereas 10 above is not, although both move the counter.
  EXPECT_TRUE(Button().makeZoom);
}

TEST_F(VideosScene, VideoClosedEarlyPaysNothing) {
  Enter(4);
  WatchVideo(false);
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 4);
  // Asking whether the key exists is stricter than reading it: a video closed early must not even
  // store a zero.
  EXPECT_FALSE(g.prefs().has("VIDEOSWATCHEDTOTAL"));
  EXPECT_FALSE(g.prefs().has("VIDEOSWATCHEDTROPHIES"));
  EXPECT_EQ(Digit("VideoNumber1"), 4);
  EXPECT_FALSE(Button().makeZoom);
}

TEST_F(VideosScene, TwoPressesWithinThreeSecondsAreOne) {
  Enter(0);
  VideoReady();
  g.press("ButtonPlay");
  g.step();
  ASSERT_TRUE(VideoOnScreen());
  float firstPress = Button().hourClicked;
  Ads("closed");  // closed at once, and the next one is ready quickly
  VideoReady();
  // With the button white again, the refusal below can come only from the press interval and not
  // from a dimmed button.
  ASSERT_EQ(ColorOf("ButtonPlay"), kWhite);

  g.press("ButtonPlay");  // about 1.2 s after the first
  g.step(2);
  EXPECT_FALSE(VideoOnScreen());
  EXPECT_EQ(Button().hourClicked, firstPress);

  // The interval runs from the last accepted press. This press comes about 3.2 s after the first
  // and passes; had the refused one restarted the clock, only some 2 s would have gone by and it
  // would be refused too.
  g.advance(2.0);
  g.press("ButtonPlay");
  g.step(2);
  EXPECT_TRUE(VideoOnScreen());
  EXPECT_GT(Button().hourClicked, firstPress + 3.0f);
}

TEST_F(VideosScene, MilestoneReachedHerePulsesAndLeadsToItsBonusEgg) {
  Enter(4);
  const float defaultScale = Button().scaleButtonDefault;
  VideoReady();
  g.press("ButtonPlay");
  g.step(2);
  Ads("reward");
  Ads("closed");
  // One step after the closing is enough for the payment, and it leaves the pulse near its
  // beginning for the loop below to sample.
  g.step();
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 5);
  EXPECT_EQ(Digit("VideoNumber1"), 5);
  EXPECT_TRUE(Button().makeZoom);
  EXPECT_TRUE(g.find("ButtonPlay")->getComponent<engine::AudioSource>()->isPlaying());

  // The pulse starts by shrinking and then swings between 0.5 and 0.8, flat in z.
  float low = defaultScale, high = 0;
  bool shrankFirst = false;
  // 240 ticks are four seconds at 60 a second, long enough to meet both ends of the swing. The
  // first sample is kept apart because it alone tells which way the pulse sets off.
  for (int i = 0; i < 240; ++i) {
    g.step();
    const engine::Vec3 s = g.find("ButtonPlay")->transform.localScale;
    if (i == 0) shrankFirst = s.x < defaultScale;
    ASSERT_EQ(s.x, s.y);
    ASSERT_EQ(s.z, 0.0f);
    low = std::min(low, s.x);
    high = std::max(high, s.x);
  }
  EXPECT_TRUE(shrankFirst);
  EXPECT_NEAR(low, 0.5f, 0.005f);
  EXPECT_NEAR(high, 0.8f, 0.005f);

  // A milestone reached here still follows the videos: the button is usable once one is ready.
  VideoReady();
  ASSERT_EQ(ColorOf("ButtonPlay"), kWhite);
  g.press("ButtonPlay");
  g.step();
  EXPECT_TRUE(Button().showPanelBlack);
  EXPECT_FALSE(VideoOnScreen()) << "a waiting bonus egg plays no video";
  EXPECT_EQ(g.find("PanelBlack")->transform.position(), engine::Vec3(0, 0, 0));
  // The egg is recorded on leaving, not on the press: the key is absent here and holds 5 once the
  // play scene is up.
  EXPECT_FALSE(g.prefs().has("VIDEOEGG"));
  g.advance(0.3);
  EXPECT_GT(ColorOf("PanelBlack").a, 0.2f);
  EXPECT_EQ(g.world().sceneName(), "Videos");

  g.advance(0.6);
  EXPECT_EQ(g.world().sceneName(), "Gameplay");
  EXPECT_EQ(Pref("VIDEOEGG"), 5);
}

TEST_F(VideosScene, BonusAlreadyPlayedOnEntry) {
  // The count stands on milestone 5, but the egg for 5 has been played already, so the bonus look
  // stays without the pulse. Compare 15 with 5 below, where an egg is still waiting.
  Enter(5, 5);
  EXPECT_TRUE(Scene().faseBonusReady);
  EXPECT_FALSE(Button().makeZoom);
  EXPECT_EQ(ColorOf("ButtonPlay"), kWhite) << "enabled without a video";
  g.advance(1.0);
  EXPECT_EQ(g.find("ButtonPlay")->transform.localScale.x, Button().scaleButtonDefault) << "no pulse";

  // Pressed with no video ready it plays nothing and pays nothing.
  g.press("ButtonPlay");
  g.step(2);
  EXPECT_FALSE(VideoOnScreen());
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 5);
  // Waits out the three-second press interval, so that the press just made cannot cause the next
  // one to be dropped.
  g.advance(3.0);

  WatchVideo(true);
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 6);
  EXPECT_FALSE(Button().makeZoom);
  const float d = Button().scaleButtonDefault;
  EXPECT_EQ(g.find("ButtonPlay")->transform.localScale, engine::Vec3(d, d, 0));
}

TEST_F(VideosScene, WaitingBonusEggOnEntryPulsesAndNeedsNoVideo) {
  Enter(15, 5);
  EXPECT_TRUE(Button().makeZoom);
  EXPECT_EQ(ColorOf("ButtonPlay"), kWhite);
  g.press("ButtonPlay");
  g.advance(1.0);
  EXPECT_EQ(g.world().sceneName(), "Gameplay");
  EXPECT_EQ(Pref("VIDEOEGG"), 15);
}

TEST_F(VideosScene, RewardPendingFromAnotherSceneIsPaidHere) {
  g.step();
  // Set before the scene is entered, the flag stands for a reward earned elsewhere. Entering is
  // enough to raise 2 to 3 and clear it, with no press.
  game::AdsController::instance()->rewardedVideoFinished = true;
  Enter(2);
  EXPECT_EQ(Pref("VIDEOSWATCHED"), 3);
  EXPECT_FALSE(game::AdsController::instance()->rewardedVideoFinished);
}

TEST_F(VideosScene, ExitGoesBackWhereThePlayerCameFromAndAddsTheMinutes) {
  for (bool fromMenu : {true, false}) {
    SCOPED_TRACE(fromMenu ? "from the menu" : "from the play scene");
    // Written anew in each round, since the round before has added its own minutes.
    g.prefs().setFloat("TOTALTIMETROPHIES", 1.0f);
    Enter(0);
    game::GameManager* gm = game::GameManager::instance();
    gm->showSplash = fromMenu;
    gm->showPanel = false;
    g.advance(1.5);  // three seconds in the scene in all
    Scene().Exit();
    // Time is stored in minutes: three seconds add 0.05, giving 1.05, and the tolerance of 0.002
    // is about an eighth of a second.
    EXPECT_NEAR(g.prefs().getFloat("TOTALTIMETROPHIES", 0), 1.0f + 3.0f / 60.0f, 0.002f);
    EXPECT_FALSE(gm->showSplash);
    EXPECT_EQ(gm->showPanel, !fromMenu);
    // Exit only asks for the next scene; the change itself happens in the step that follows. The
    // flags are already settled by then.
    EXPECT_EQ(g.world().pendingScene(), fromMenu ? "Splash" : "Gameplay");
    g.step();
    EXPECT_EQ(g.world().sceneName(), fromMenu ? "Splash" : "Gameplay");
  }
}

TEST_F(VideosScene, BackButtonWorksOnlyOnceTheSceneHasFadedIn) {
  Load(0);
  game::GameManager::instance()->showSplash = true;
  g.step(5);
  g.press("ButtonBack");
  // Long enough for a leave to have completed, so still being here proves that the early press was
  // dropped and not merely kept for later.
  g.advance(1.5);
  ASSERT_EQ(g.world().sceneName(), "Videos") << "refused while the scene fades in";

  ASSERT_EQ(ColorOf("ButtonBack"), kWhite);
  g.press("ButtonBack");
  EXPECT_EQ(ColorOf("ButtonBack"), kGrey);
  EXPECT_EQ(g.find("PanelBlack")->transform.position(), engine::Vec3(0, 0, 0));
  g.advance(1.0);
  EXPECT_EQ(g.world().sceneName(), "Splash");
  EXPECT_FALSE(game::GameManager::instance()->showSplash);
  EXPECT_GT(g.prefs().getFloat("TOTALTIMETROPHIES", 0), 0.0f);
}

TEST_F(VideosScene, LeavingForTheBonusEggMakesTheWayBackLeadToThePlayScene) {
  Enter(5);
  // Exit picks its destination by this flag. If it stayed set through the bonus egg, a later way
  // out would lead to the menu instead of the play scene.
  game::GameManager::instance()->showSplash = true;  // came from the menu
  g.press("ButtonPlay");
  g.advance(1.0);
  ASSERT_EQ(g.world().sceneName(), "Gameplay");
  EXPECT_FALSE(game::GameManager::instance()->showSplash);
}

}  // namespace
}  // namespace videos_test
