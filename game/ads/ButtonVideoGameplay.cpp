/*
 * Shows the stage's coins and gems on the coins panel and pays them again after a watched video.
 * CheckVideo brightens or dims the button as videos become ready, a press sets showVideo, and
 * fixedUpdate passes the request to the ads controller and then polls its finished flag.
 * RewardPlayer pays the amounts kept by the last SetCoinNumbers call, so that call has to come
 * first. Nothing here resets rewarded, which limits the button to one payment.
 */
#include "game/ads/ButtonVideoGameplay.h"

#include <algorithm>
#include <exception>
#include <string>

#include "game/ads/AdsController.h"
#include "game/ads/VideoButtons.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "game/stage/BigEgg.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(ButtonVideoGameplay)

namespace {

constexpr float kPlusY = -0.03429174f;
constexpr float kTextCoinsY = -2.03f;

void MoveLocal(engine::GameObject* o, float x, float y) {
  if (o) o->transform.localPosition = engine::Vec3(x, y, 0);
}

void MoveLocalX(engine::GameObject* o, float x) {
  // Keeps y, but z becomes 0 because the move goes through MoveLocal.
  if (o) MoveLocal(o, x, o->transform.localPosition.y);
}

}  // namespace

void ButtonVideoGameplay::describe(engine::Fields& f) {
  ENGINE_FIELD(f, showVideo);
  ENGINE_FIELD(f, videoFinished);
  ENGINE_FIELD(f, rewarded);
  ENGINE_FIELD(f, qtdCoins);
  ENGINE_FIELD(f, qtdGems);
  ENGINE_FIELD(f, hourClicked);
  ENGINE_FIELD(f, btClose);
  ENGINE_FIELD(f, textCoins);
  ENGINE_FIELD(f, plus);
  ENGINE_FIELD(f, iconPlayVideo);
  ENGINE_FIELD(f, labelPlayVideo);
  ENGINE_FIELD(f, textGems);
  ENGINE_FIELD(f, numDoubleGems);
  ENGINE_FIELD(f, coinDouble);
  ENGINE_FIELD(f, gemDouble);
  ENGINE_FIELD(f, interrogation);
  ENGINE_FIELD(f, panelCoinsGameplayClass);
}

void ButtonVideoGameplay::start() { startRoutine(CheckVideo()); }

engine::Routine ButtonVideoGameplay::CheckVideo() {
  // Once rewarded is set the loop ends at its next wake-up, so it does not brighten the button
  // that RewardPlayer has dimmed.
  while (!showVideo && !rewarded) {
    bool loaded = VideoLoaded(*this, AdsController::instance());
    bool enabled = IsVideoButtonEnabled(&gameObject());
    if (loaded && !enabled)
      PaintAll(kVideoButtonEnabled);
    else if (!loaded && enabled)
      PaintAll(kVideoButtonDimmed);
    co_await engine::seconds(kCheckInterval);
  }
}

void ButtonVideoGameplay::PaintAll(engine::Color color) {
  PaintVideoButton(&gameObject(), color);
  PaintVideoButton(iconPlayVideo, color);
  PaintVideoButton(labelPlayVideo, color);
}

void ButtonVideoGameplay::onPress() {
  float now = static_cast<float>(time());
  if (!IsVideoButtonEnabled(&gameObject()) || now - hourClicked < kPressInterval) return;
  // Noted before the check for a loaded video, so a press that finds none also starts the
  // three-second wait.
  hourClicked = now;
  if (!VideoLoaded(*this, AdsController::instance())) return;
  // The button's own alpha is what IsVideoButtonEnabled reads, so dimming it refuses further
  // presses until it is painted bright again.
  PaintVideoButton(&gameObject(), kVideoButtonDimmed);
  showVideo = true;
}

void ButtonVideoGameplay::fixedUpdate() {
  AdsController* ads = AdsController::instance();
  if (showVideo) {
    showVideo = false;
    if (ads) ads->ShowRewardedVideo();  // the controller catches and logs a failing show
    return;
  }
  // After the payment the shared finished flag is left alone, so a later video is not consumed
  // here.
  if (rewarded) return;
  videoFinished = ads && ads->rewardedVideoFinished;
  if (videoFinished) RewardPlayer();
}

bool ButtonVideoGameplay::VideoFinished() const {
  if (videoFinished || showVideo) return true;
  // The ad network's full-screen video is up: on the coins panel it can only be this button's.
  platform::AdsNetwork* network = world().services().ads;
  return network && network->view().showing;
}

void ButtonVideoGameplay::RewardPlayer() {
  videoFinished = false;
  // Set before anything is paid: later fixed steps return early, and SetCoinNumbers can tell a
  // paid-out zero from a stage that earned nothing.
  rewarded = true;
  if (panelCoinsGameplayClass) panelCoinsGameplayClass->winningCoins = true;
  PaintAll(kVideoButtonDimmed);

  auto& p = prefs();
  p.addInt("VIDEOSDOUBLEWATCHED", 1);
  p.addInt("VIDEOSWATCHEDTOTAL", 1);

  if (btClose) btClose->setActive(false);

  engine::GameObject* egg = find("BigEgg");
  if (BigEgg* bigEgg = engine::componentOf<BigEgg>(egg)) {
    bigEgg->GameCoinsBringToFront();
    bigEgg->CreateCoins(qtdCoins, coinDouble, qtdGems, gemDouble);
  } else {
    log("ButtonVideoGameplay: no BigEgg to pay the coins");
  }
  p.remove("QTDCOINSGAMEPLAY");

  // ButtonPlayVideo polls the same flag and could count this video as its own if it stayed set.
  if (AdsController* ads = AdsController::instance()) ads->rewardedVideoFinished = false;
  videoFinished = false;
}

// num1 takes the units, num2 the tens and num3 the hundreds, with -1 blanking unused places: 47
// gives 7, 4 and blank, while 1205 is clamped and gives 9, 9, 9. The clamped value is also what
// RewardPlayer pays. The first block places the labels for coins alone, and the part after the gem
// check moves them again when gems are shown.
void ButtonVideoGameplay::SetCoinNumbers(int value, int gems, engine::GameObject* num1,
                                         engine::GameObject* num2, engine::GameObject* num3) {
  // A negative amount is no amount at all.
  value = std::clamp(value, 0, kMaxCoins);
  if (value < 10) {
    ShowVideoDigit(num3, -1);
    ShowVideoDigit(num2, -1);
    ShowVideoDigit(num1, value);
    MoveLocalX(plus, -0.32f);
    MoveLocalX(textCoins, -0.72f);
  } else if (value < 100) {
    ShowVideoDigit(num3, -1);
    ShowVideoDigit(num1, value % 10);
    ShowVideoDigit(num2, value / 10);
    MoveLocalX(plus, -0.776f);
    MoveLocalX(textCoins, -0.33f);
  } else {
    ShowVideoDigit(num1, value % 10);
    ShowVideoDigit(num2, value / 10 % 10);
    ShowVideoDigit(num3, value / 100);
    MoveLocalX(plus, -1.42f);
    MoveLocalX(textCoins, -0.91f);
    if (textGems)
      MoveLocal(textGems, 0.7f,
                textCoins ? textCoins->transform.localPosition.y : textGems->transform.localPosition.y);
  }
  qtdCoins = value;
  qtdGems = gems;
  // Paid out: the count has run down to nothing, and "+0" would read as a reward of nothing.
  const bool paidOut = rewarded && value == 0;
  if (paidOut) ShowVideoDigit(num1, -1);
  if (plus) plus->setActive(!paidOut);

  bool gemsShown = textGems && textGems->activeSelf();
  // Once the gem label is visible the gem layout is kept even at 0 gems, so a falling count is
  // still drawn down to its end.
  if (qtdGems <= 0 && !gemsShown) return;

  ShowVideoDigit(numDoubleGems, qtdGems);
  if (textGems) textGems->setActive(true);
  if (textCoins) {
    textCoins->transform.localScale = engine::Vec3(0.75f, 0.75f, 0);
    MoveLocal(textCoins, -1.16f, kTextCoinsY);
  }
  MoveLocal(interrogation, 4.02f, 0);

  // These offsets replace the coins-only ones from above. From 10 to 99 the coin label is not
  // moved again and stays at x -1.16.
  if (value < 10) {
    MoveLocal(plus, -0.34f, kPlusY);
    MoveLocal(textCoins, -1.27f, kTextCoinsY);
    MoveLocalX(textGems, 0.34f);
  } else if (value < 100) {
    MoveLocal(plus, -0.89f, kPlusY);
    MoveLocal(interrogation, 4.3f, 0);
  } else {
    MoveLocal(plus, -1.5f, kPlusY);
    MoveLocal(textCoins, -0.93f, kTextCoinsY);
    MoveLocalX(textGems, 0.81f);
  }
}

}  // namespace game
