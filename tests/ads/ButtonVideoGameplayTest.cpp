// The coins panel's double-coins video button: the amount layout, and paying a watched video.
#include <gtest/gtest.h>

#include <string>

#include "game/ads/AdsController.h"
#include "game/ads/ButtonVideoGameplay.h"
#include "game/core/GameManager.h"
#include "game/currency/ButtonCloseCoinsPanel.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "game/stage/BigEgg.h"
#include "game/stage/StageNumbers.h"
#include "support/TestGame.h"

namespace videos_test {
namespace {

using game::ButtonVideoGameplay;
using testing_support::TestGame;

// Differs from white in its alpha alone, 70 against 255.
const engine::Color kDimmed = engine::Color::rgba8(255, 255, 255, 70);
const engine::Color kWhite = engine::Color::rgba8(255, 255, 255, 255);

// The button and the objects it lays out, built by hand, with heights that the layout must keep.
class AmountLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    g.step();
    auto& w = g.world();
    for (const char* name : {"NumDoubleCoins1", "NumDoubleCoins2", "NumDoubleCoins3", "NumDoubleGems"}) {
      engine::GameObject& digit = w.createObject(name);
      digit.addComponent<engine::SpriteRenderer>();
      // Starts at 7 so that a digit the layout leaves alone can be told from one it blanks with -1
      // or sets to another number.
      digit.addComponent<game::StageNumbers>().numeroEscolhido = 7;
    }
    engine::GameObject& o = w.createObject("ButtonPlayAd");
    button = &o.addComponent<ButtonVideoGameplay>();
    button->plus = Placed("Plus", 0.5f);
    button->textCoins = Placed("TextCoins", 0.2f);
    button->textGems = Placed("TextGems", 0.3f);
    // The layout chooses by whether the gems are showing, so the coins-only cases depend on this
    // starting hidden.
    button->textGems->setActive(false);
    button->interrogation = Placed("Interrogation", 0.4f);
    button->numDoubleGems = g.findAny("NumDoubleGems");
  }
  // x 9 and z 5 are marks the layout should overwrite: a moved object ends with another x and z 0,
  // and an untouched one still shows both. The y differs from object to object, so a kept height
  // can be told from a borrowed one.
  engine::GameObject* Placed(const char* name, float y) {
    engine::GameObject& o = g.world().createObject(name);
    o.transform.localPosition = engine::Vec3(9, y, 5);
    return &o;
  }
  // Uses findAny because it also returns inactive objects, such as the hidden gems text.
  void Lay(int coins, int gems) {
    button->SetCoinNumbers(coins, gems, g.findAny("NumDoubleCoins1"), g.findAny("NumDoubleCoins2"),
                           g.findAny("NumDoubleCoins3"));
  }
  int Digit(const char* name) { return g.findAny(name)->getComponent<game::StageNumbers>()->numeroEscolhido; }
  engine::Vec3 At(const char* name) { return g.findAny(name)->transform.localPosition; }

  TestGame g;
  ButtonVideoGameplay* button = nullptr;
};

TEST_F(AmountLayout, CoinsOnly) {
  struct Case {
    int value, shown;
    // -1 stands for a blank digit: 42 is units 2, tens 4, hundreds -1.
    int units, tens, hundreds;
    float plusX, textCoinsX;
  };
  // The amount is held to 0..999, so 1500 shows as 999 and -4 as 0. The positions depend on the
  // number of digits: Plus stands at -0.32 for one, -0.776 for two and -1.42 for three.
  const Case cases[] = {
      {0, 0, 0, -1, -1, -0.32f, -0.72f},    {7, 7, 7, -1, -1, -0.32f, -0.72f},
      {10, 10, 0, 1, -1, -0.776f, -0.33f},  {42, 42, 2, 4, -1, -0.776f, -0.33f},
      {100, 100, 0, 0, 1, -1.42f, -0.91f},  {999, 999, 9, 9, 9, -1.42f, -0.91f},
      {1500, 999, 9, 9, 9, -1.42f, -0.91f}, {-4, 0, 0, -1, -1, -0.32f, -0.72f},
  };
  // The cases run on one button without a reset, so they also check that nothing lingers: -4 comes
  // right after 1500 and must blank the tens and hundreds again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Lay(c.value, 0);
    EXPECT_EQ(button->qtdCoins, c.shown);
    EXPECT_EQ(button->qtdGems, 0);
    EXPECT_EQ(Digit("NumDoubleCoins1"), c.units);
    EXPECT_EQ(Digit("NumDoubleCoins2"), c.tens);
    EXPECT_EQ(Digit("NumDoubleCoins3"), c.hundreds);
    // The y given in SetUp is kept, while x is replaced and z goes from 5 to 0.
    EXPECT_EQ(At("Plus"), engine::Vec3(c.plusX, 0.5f, 0));
    EXPECT_EQ(At("TextCoins"), engine::Vec3(c.textCoinsX, 0.2f, 0));
    EXPECT_FALSE(g.findAny("TextGems")->activeSelf());
    EXPECT_EQ(At("Interrogation"), engine::Vec3(9, 0.4f, 5)) << "untouched without gems";
    EXPECT_EQ(g.findAny("TextCoins")->transform.localScale, engine::Vec3(1, 1, 1));
  }
  // TextGems was placed at y 0.3, so the 0.2 expected here can only have come from TextCoins. It
  // is moved although it is still hidden.
  Lay(123, 0);
  EXPECT_EQ(At("TextGems"), engine::Vec3(0.7f, 0.2f, 0)) << "three digits put the gems at the coins' height";
}

TEST_F(AmountLayout, CoinsAndGems) {
  struct Case {
    int value;
    engine::Vec3 plus, textCoins;
    float textGemsX;
    engine::Vec3 interrogation;
  };
  // With gems showing, Plus gets this fixed height instead of keeping its 0.5.
  const float py = -0.03429174f;
  const Case cases[] = {
      {5, {-0.34f, py, 0}, {-1.27f, -2.03f, 0}, 0.34f, {4.02f, 0, 0}},
      {42, {-0.89f, py, 0}, {-1.16f, -2.03f, 0}, 9.0f, {4.3f, 0, 0}},  // gems keep their place
      {123, {-1.5f, py, 0}, {-0.93f, -2.03f, 0}, 0.81f, {4.02f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Put back before each case, or the 9.0 expected for 42 could not show that the gems stayed
    // put: the case for 5 has just moved them to 0.34.
    g.findAny("TextGems")->transform.localPosition = engine::Vec3(9, 0.3f, 5);
    Lay(c.value, 1);
    EXPECT_EQ(button->qtdGems, 1);
    EXPECT_EQ(Digit("NumDoubleGems"), 1);
    EXPECT_TRUE(g.findAny("TextGems")->activeSelf());
    EXPECT_EQ(g.findAny("TextCoins")->transform.localScale, engine::Vec3(0.75f, 0.75f, 0));
    EXPECT_EQ(At("Plus"), c.plus);
    EXPECT_EQ(At("TextCoins"), c.textCoins);
    EXPECT_EQ(At("TextGems").x, c.textGemsX);
    EXPECT_EQ(At("Interrogation"), c.interrogation);
  }
  // Once the gems show, an amount counted down to no gems still lays them out.
  Lay(3, 0);
  // 3 has one digit, so the coins text lands where the case for 5 put it, and not at the
  // coins-only -0.72.
  EXPECT_EQ(Digit("NumDoubleGems"), 0);
  EXPECT_EQ(At("TextCoins"), engine::Vec3(-1.27f, -2.03f, 0));
}

TEST_F(AmountLayout, MissingTensAndHundredsDigits) {
  // The tens and hundreds objects are optional. The amount is still stored whole as 250, and the
  // units digit shows its 0.
  button->SetCoinNumbers(250, 0, g.findAny("NumDoubleCoins1"), nullptr, nullptr);
  EXPECT_EQ(button->qtdCoins, 250);
  EXPECT_EQ(Digit("NumDoubleCoins1"), 0);
  EXPECT_EQ(Digit("NumDoubleCoins2"), 7) << "not handed over, so not touched";
}

// The play scene at the end of a stage that paid coins, with its coins panel open.
class DoubleCoins : public ::testing::Test {
 protected:
  // Two different digits, so swapped units and tens would be noticed.
  static constexpr int kStageCoins = 12;

  void SetUp() override {
    g.step();
    ASSERT_TRUE(g.load("Gameplay"));
    g.advance(1.5);
    engine::GameObject* egg = g.find("BigEgg");
    ASSERT_NE(egg, nullptr);
    bigEgg = egg->getComponent<game::BigEgg>();
    engine::GameObject* panelObject = g.findAny("PanelCoinsGameplay");
    ASSERT_NE(panelObject, nullptr);
    panel = panelObject->getComponent<game::PanelCoinsGameplay>();
    engine::GameObject* ad = panelObject->findChild("ButtonPlayAd");
    ASSERT_NE(ad, nullptr);
    button = ad->getComponent<ButtonVideoGameplay>();
    ASSERT_NE(button, nullptr) << "the panel's template carries the button";
    // These links come from the loaded scene, not from the test, so the fixture stops here if the
    // panel, its button and its close button are not wired to one another.
    ASSERT_EQ(g.findAny("ButtonCloseCoinsPanel")
                  ->getComponent<game::ButtonCloseCoinsPanel>()
                  ->buttonVideoGameplayClass,
              button);
    ASSERT_EQ(button->panelCoinsGameplayClass, panel);

    // The video must be ready before the panel opens: the button looks for one as it appears, and
    // the white colour asserted below depends on finding it.
    Ads("loaded");
    // Set before FinishStage(), which opens the panel with this amount. The total is not raised
    // here, so a later rise of 12 over coinsBefore is the video's payment.
    g.prefs().setInt("QTDCOINSGAMEPLAY", kStageCoins);
    coinsBefore = g.prefs().getInt("TOTALCOINS", 0);
    bigEgg->FinishStage();
    ASSERT_TRUE(panel->isVisible);
    g.advance(3.0);  // grown in, the button checked, the close button shown
    ASSERT_EQ(Color(*ad), kWhite);
    ASSERT_TRUE(g.findAny("ButtonCloseCoinsPanel")->activeSelf());
  }

  // A refused event is reported as a failure here, but the assertion leaves this helper alone and
  // the calling test goes on.
  void Ads(const std::string& event) {
    ASSERT_TRUE(g.cmd({{"cmd", "ads"}, {"event", event}})["ok"].get<bool>());
  }
  bool VideoOnScreen() { return g.world().services().ads->view().showing; }
  static engine::Color Color(const engine::GameObject& o) {
    return o.getComponent<engine::SpriteRenderer>()->color;
  }
  void PressClose() {
    // Straight to its handler: in the window the video covers the panel, so the press is its own test.
    g.findAny("ButtonCloseCoinsPanel")->getComponent<game::ButtonCloseCoinsPanel>()->onPress();
  }

  TestGame g;
  game::BigEgg* bigEgg = nullptr;
  game::PanelCoinsGameplay* panel = nullptr;
  ButtonVideoGameplay* button = nullptr;
  int coinsBefore = 0;
};

TEST_F(DoubleCoins, PanelShowsTheStageCoinsOnTheButtonAndNoRemainingHits) {
  EXPECT_EQ(button->qtdCoins, kStageCoins);
  EXPECT_TRUE(g.findAny("Plus")->activeSelf());
  for (const char* digit : {"NumberClicksEgg1", "NumberClicksEgg2"})
    EXPECT_FALSE(g.findAny(digit)->activeInHierarchy()) << "the last egg's count floats over the panel";
  // The first object holds the units: 12 is 2 here and 1 in the next.
  EXPECT_EQ(g.findAny("NumDoubleCoins1")->getComponent<game::StageNumbers>()->numeroEscolhido, 2);
  EXPECT_EQ(g.findAny("NumDoubleCoins2")->getComponent<game::StageNumbers>()->numeroEscolhido, 1);
}

TEST_F(DoubleCoins, WatchedVideoPaysTheCoinsAgain) {
  ASSERT_EQ(g.press("ButtonPlayAd"), "ButtonPlayAd");
  // The button dims in the press itself, while the video needs the next frame to come up.
  EXPECT_EQ(Color(button->gameObject()), kDimmed);
  g.step();
  ASSERT_TRUE(VideoOnScreen());
  // Despite the name, this is true while the video is still on screen; the test of a video closed
  // early finds it false once the video has gone.
  EXPECT_TRUE(button->VideoFinished());

  PressClose();
  g.step();
  EXPECT_FALSE(panel->closePanel) << "the close button is refused while the video runs";

  Ads("reward");
  Ads("closed");
  g.step();
  EXPECT_TRUE(button->rewarded);
  EXPECT_FALSE(button->videoFinished);
  // The payment takes the controller's flag down again, so the same reward is not left pending for
  // another caller.
  EXPECT_FALSE(game::AdsController::instance()->rewardedVideoFinished);
  EXPECT_EQ(g.prefs().getInt("VIDEOSDOUBLEWATCHED", 0), 1);
  EXPECT_EQ(g.prefs().getInt("VIDEOSWATCHEDTOTAL", 0), 1);
  // Paying removes the stage's coins from the prefs, unlike a video closed early, which leaves
  // them there.
  EXPECT_FALSE(g.prefs().has("QTDCOINSGAMEPLAY"));
  EXPECT_FALSE(g.findAny("ButtonCloseCoinsPanel")->activeSelf());
  for (const char* name : {"ButtonPlayAd", "IconPlayVideo", "LabelPlayVideo"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Color(*g.findAny(name)), kDimmed);
  }
  EXPECT_TRUE(game::GameManager::instance()->flyingCoins);

  // One payment per panel: a reward that turns up later is not this button's to pay.
  Ads("reward");
  // Several frames, to give a second payment the chance to show in the counter.
  g.step(3);
  EXPECT_EQ(g.prefs().getInt("VIDEOSDOUBLEWATCHED", 0), 1);

  // Every coin lands on the counter, and only then does the panel make its way out.
  double waited = 0;
  // The wait is limited to 30 s of game time, so coins that never land fail the assertion below
  // instead of hanging the test.
  while (game::GameManager::instance()->flyingCoins && waited < 30) {
    g.advance(0.1);
    waited += 0.1;
  }
  ASSERT_FALSE(game::GameManager::instance()->flyingCoins);
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS", 0), coinsBefore + kStageCoins);
  // Paid out: no "+0" left on the button.
  EXPECT_FALSE(g.findAny("Plus")->activeSelf());
  for (const char* digit : {"NumDoubleCoins1", "NumDoubleCoins2", "NumDoubleCoins3"})
    EXPECT_EQ(g.findAny(digit)->getComponent<game::StageNumbers>()->numeroEscolhido, -1) << digit;
  // 3.0 s falls short of the 3.5 s wait, even with the up to 0.1 s by which the loop above may
  // notice the last coin late. The next 2.5 s make 5.5 s, which leaves about 2 s for the panel to
  // move out.
  g.advance(3.0);
  EXPECT_TRUE(panel->isVisible) << "it waits 3.5 s after the last coin";
  g.advance(2.5);
  EXPECT_FALSE(g.findAny("PanelCoinsGameplay")->activeSelf());
}

TEST_F(DoubleCoins, VideoClosedEarlyPaysNothing) {
  g.press("ButtonPlayAd");
  g.step();
  ASSERT_TRUE(VideoOnScreen());
  Ads("closed");
  // Long enough for a late payment to show before the counters are checked.
  g.advance(5.0);
  EXPECT_FALSE(button->rewarded);
  EXPECT_FALSE(g.prefs().has("VIDEOSDOUBLEWATCHED"));
  // The stage's own coins stay recorded and the total is unchanged: closing early loses the extra
  // payment, not what the stage earned.
  EXPECT_EQ(g.prefs().getInt("QTDCOINSGAMEPLAY", 0), kStageCoins);
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS", 0), coinsBefore);
  EXPECT_FALSE(button->VideoFinished());

  PressClose();
  g.step();
  EXPECT_TRUE(panel->closePanel) << "once the video is gone the panel can be closed";
}

TEST_F(DoubleCoins, PressWhileTheVideoIsGoneDoesNothing) {
  // Takes away the video that SetUp loaded, so the press meets a button that looks ready with
  // nothing behind it.
  Ads("failload");  // the button has not looked again yet, so it is still white
  ASSERT_EQ(Color(button->gameObject()), kWhite);
  g.press("ButtonPlayAd");
  g.step();
  EXPECT_FALSE(VideoOnScreen());
  EXPECT_FALSE(button->showVideo);
  EXPECT_GT(button->hourClicked, 0.0f) << "the press itself was taken";
  // Gives the button time for its next look at the ad network, which finds no video and dims it.
  g.advance(1.1);
  EXPECT_EQ(Color(button->gameObject()), kDimmed);
}

}  // namespace
}  // namespace videos_test
