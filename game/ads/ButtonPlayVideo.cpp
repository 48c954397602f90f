/*
 * Turns presses on the play button into shown videos and finished videos into a stored count. A
 * press only sets a flag, and the next fixed step acts on it by asking the ads controller for a
 * video or by fading towards the play scene. The answer comes back through the controller's
 * rewardedVideoFinished flag, which the fixed step polls and RewardPlayer clears. A milestone
 * count turns makeZoom on, and from then on a press starts the fade and no longer asks for a
 * video.
 */
#include "game/ads/ButtonPlayVideo.h"

#include <exception>
#include <string>

#include "game/ads/AdsController.h"
#include "game/ads/VideoButtons.h"
#include "game/core/GameManager.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(ButtonPlayVideo)

void ButtonPlayVideo::describe(engine::Fields& f) {
  ENGINE_FIELD(f, showVideo);
  ENGINE_FIELD(f, showPanelBlack);
  ENGINE_FIELD(f, makeZoom);
  ENGINE_FIELD(f, maximizeButton);
  ENGINE_FIELD(f, videosWatched);
  ENGINE_FIELD(f, scaleButtonDefault);
  ENGINE_FIELD(f, scaleMaxButton);
  ENGINE_FIELD(f, scaleMinbutton);
  ENGINE_FIELD(f, velocidadeButton);
  ENGINE_FIELD(f, hourClicked);
  ENGINE_FIELD(f, panelBlack);
  ENGINE_FIELD(f, videoNumber1);
  ENGINE_FIELD(f, videoNumber2);
  ENGINE_FIELD(f, videoNumber3);
  ENGINE_FIELD(f, videoNumbers);
}

void ButtonPlayVideo::awake() {
  if (!panelBlack) panelBlack = find("PanelBlack");
  if (!videoNumber1) videoNumber1 = find("VideoNumber1");
  if (!videoNumber2) videoNumber2 = find("VideoNumber2");
  if (!videoNumber3) videoNumber3 = find("VideoNumber3");
  if (!videoNumbers) videoNumbers = find("VideoNumbers");
  videosWatched = prefs().getInt("VIDEOSWATCHED", 0);
}

void ButtonPlayVideo::onPress() {
  float now = static_cast<float>(time());
  if (!IsVideoButtonEnabled(&gameObject()) || now - hourClicked < kPressInterval) return;
  // This branch leaves hourClicked alone, so a press that starts the fade does not restart the
  // press interval.
  if (makeZoom) {
    if (panelBlack) {
      if (!panelBlack->activeSelf()) panelBlack->setActive(true);
      panelBlack->transform.setPosition(0, 0, 0);
    }
    showPanelBlack = true;
    return;
  }
  hourClicked = now;
  showVideo = true;
}

void ButtonPlayVideo::fixedUpdate() {
  AdsController* ads = AdsController::instance();
  // The flag is cleared before the call, so one press asks for one show; the finished flag is
  // looked at only in a later step.
  if (showVideo) {
    showVideo = false;
    if (ads) ads->ShowRewardedVideo();  // the controller catches and logs a failing show
  } else if (ads && ads->rewardedVideoFinished) {
    RewardPlayer();
  }
  if (showPanelBlack) FadeToBonusEgg();
  if (makeZoom) Pulse();
}

void ButtonPlayVideo::FadeToBonusEgg() {
  auto* sr = engine::componentOf<engine::SpriteRenderer>(panelBlack);
  // From alpha 0 the 33rd step reaches about 0.99 and the 34th passes 1, which ends the fade and
  // changes the scene.
  float a = sr ? sr->color.a + kFadeStep : 2.0f;  // no panel to darken: leave at once
  if (a > 1.0f) {
    a = 1.0f;
    showPanelBlack = false;
    prefs().setInt("VIDEOEGG", videosWatched);
    // After the bonus egg the way back out of this scene leads to the play scene's stage panel.
    if (GameManager* gm = GameManager::instance()) gm->showSplash = false;
    world().loadScene("Gameplay");
  }
  if (sr) sr->color.a = a;
}

void ButtonPlayVideo::Pulse() {
  engine::Vec3& s = transform().localScale;
  // Only x decides when to turn, and y takes the same step. With the default limits 0.5 and 0.8
  // and a step of 0.004, one way takes about 75 steps.
  if (maximizeButton) {
    if (s.x < scaleMaxButton) {
      s.x += velocidadeButton;
      s.y += velocidadeButton;
    } else {
      maximizeButton = false;
    }
  } else if (s.x > scaleMinbutton) {
    s.x -= velocidadeButton;
    s.y -= velocidadeButton;
  } else {
    maximizeButton = true;
  }
  s.z = 0;
}

void ButtonPlayVideo::RewardPlayer() {
  auto& p = prefs();
  videosWatched = platform::addSaturated(videosWatched, 1);
  p.setInt("VIDEOSWATCHED", videosWatched);
  p.addInt("VIDEOSWATCHEDTOTAL", 1);
  p.addInt("VIDEOSWATCHEDTROPHIES", 1);

  ShowVideoCount(videosWatched, videoNumber1, videoNumber2, videoNumber3, videoNumbers);

  if (IsVideoMilestone(videosWatched)) {
    makeZoom = true;
    if (auto* sound = getComponent<engine::AudioSource>()) sound->play();
  } else {
    makeZoom = false;
    // Undoes whatever size the pulse stopped at, using the scale that Videos::awake measured.
    transform().localScale = engine::Vec3(scaleButtonDefault, scaleButtonDefault, 0);
  }

  // While this flag stays set, fixedUpdate would count the same video again on its next step.
  if (AdsController* ads = AdsController::instance()) ads->rewardedVideoFinished = false;
}

}  // namespace game
