/*
 * Runs the videos scene from fade-in to exit. The awake step finds the objects, reads the watched
 * count and gives ButtonPlayVideo its resting scale and, for a waiting bonus, its pulse; start
 * notes the time and makes a fully clear panel opaque. Fixed steps then lighten the panel, and
 * only after that do they check at intervals whether the play button should be bright. Exit adds
 * the minutes spent here to the stored total and picks the next scene from GameManager's
 * showSplash.
 */
#include "game/ads/Videos.h"

#include <exception>

#include "game/ads/AdsController.h"
#include "game/ads/ButtonPlayVideo.h"
#include "game/ads/VideoButtons.h"
#include "game/core/GameManager.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(Videos)

void Videos::describe(engine::Fields& f) {
  ENGINE_FIELD(f, backgroundDay);
  ENGINE_FIELD(f, backgroundNight);
  ENGINE_FIELD(f, panelBlack);
  ENGINE_FIELD(f, buttonPlay);
  ENGINE_FIELD(f, buttonBack);
  ENGINE_FIELD(f, videoNumber1);
  ENGINE_FIELD(f, videoNumber2);
  ENGINE_FIELD(f, videoNumber3);
  ENGINE_FIELD(f, videoNumbers);
  ENGINE_FIELD(f, showPanelBlack);
  ENGINE_FIELD(f, faseBonusReady);
  ENGINE_FIELD(f, videosWatched);
  ENGINE_FIELD(f, numLastVideo);
  ENGINE_FIELD(f, scaleButtonDefault);
  ENGINE_FIELD(f, hourTested);
  ENGINE_FIELD(f, hourStartScreen);
  ENGINE_FIELD(f, hourFinishScreen);
}

ButtonPlayVideo* Videos::buttonPlayVideo() const { return engine::componentOf<ButtonPlayVideo>(buttonPlay); }

void Videos::awake() {
  if (!panelBlack) panelBlack = find("PanelBlack");
  if (panelBlack) panelBlack->transform.setPosition(0, 0, 0);

  SetBackground();

  if (!buttonPlay) buttonPlay = find("ButtonPlay");
  PaintVideoButton(buttonPlay, kVideoButtonDimmed);
  if (!buttonBack) buttonBack = find("ButtonBack");
  // Grey keeps the back button from taking presses until the fade-in has ended.
  PaintVideoButton(buttonBack, engine::Color::rgba8(70, 70, 70, 255));

  videosWatched = prefs().getInt("VIDEOSWATCHED", 0);
  faseBonusReady = IsVideoMilestone(videosWatched);
  numLastVideo = prefs().getInt("LASTVIDEOEGG", 0);

  ButtonPlayVideo* button = buttonPlayVideo();
  // A milestone count equal to LASTVIDEOEGG starts no pulse, so reopening the scene with a count
  // already recorded there does not offer the bonus again.
  if (button && faseBonusReady && videosWatched != numLastVideo) button->makeZoom = true;

  // Measured here, before a fixed step can pulse the button, because ButtonPlayVideo later returns
  // to this scale.
  if (buttonPlay) scaleButtonDefault = buttonPlay->transform.localScale.x;
  if (button) button->scaleButtonDefault = scaleButtonDefault;

  if (!videoNumber1) videoNumber1 = find("VideoNumber1");
  if (!videoNumber2) videoNumber2 = find("VideoNumber2");
  if (!videoNumber3) videoNumber3 = find("VideoNumber3");
  if (!videoNumbers) videoNumbers = find("VideoNumbers");
  ShowVideoDigit(videoNumber1, 0);
  ShowVideoDigit(videoNumber2, -1);
  ShowVideoDigit(videoNumber3, -1);
  ShowVideoCount(videosWatched, videoNumber1, videoNumber2, videoNumber3, videoNumbers);
}

void Videos::SetBackground() {
  engine::GameObject* background = find("Background");
  auto* sr = engine::componentOf<engine::SpriteRenderer>(background);
  if (!sr) return;
  // Without a device clock it counts as noon and the day picture is used. Night runs from 20:00 to
  // 5:59, so hour 19 is day, 20 and 5 are night, and 6 is day again.
  int hour = 12;
  if (platform::Device* device = world().services().device) hour = device->localTime().hour;
  sr->setSprite(hour < 6 || hour >= 20 ? backgroundNight : backgroundDay);
}

void Videos::start() {
  if (GameManager* gm = GameManager::instance()) gm->StartScene();
  hourStartScreen = static_cast<float>(time());
  auto* sr = engine::componentOf<engine::SpriteRenderer>(panelBlack);
  // Only an alpha of exactly 0 is raised; a partly clear panel fades from the value it has.
  if (sr && sr->color.a == 0.0f) sr->color.a = 1.0f;
}

void Videos::fixedUpdate() {
  // No button check runs during the fade, so this class leaves the play button dimmed, as awake
  // painted it, until the fade ends.
  if (showPanelBlack) {
    FadeIn();
    return;
  }
  float now = static_cast<float>(time());
  if (now - hourTested > kCheckInterval) {
    hourTested = now;
    CheckButtonPlay();
  }
}

void Videos::FadeIn() {
  auto* sr = engine::componentOf<engine::SpriteRenderer>(panelBlack);
  float a = 0.0f;
  // An alpha of 0 is treated as opaque here too, in which case the first step gives 0.97. Starting
  // from 1, the 34th step falls below 0 and ends the fade.
  if (sr) a = sr->color.a == 0.0f ? 1.0f - kFadeStep : sr->color.a - kFadeStep;
  // Without a panel there is nothing to fade: the scene is ready at once.
  if (!sr || a < 0.0f) {
    showPanelBlack = false;
    // Moves the clear panel out of the middle; ButtonPlayVideo::onPress brings it back for its own
    // fade.
    if (panelBlack) panelBlack->transform.setPosition(kParkedX, 0, 0);
    PaintVideoButton(buttonBack, kVideoButtonEnabled);
    a = 0.0f;
  }
  if (sr) sr->color.a = a;
}

void Videos::CheckButtonPlay() {
  // With a milestone count read in awake the button is kept bright whether or not a video is
  // ready.
  if (faseBonusReady) {
    PaintVideoButton(buttonPlay, kVideoButtonEnabled);
    return;
  }
  bool loaded = VideoLoaded(*this, AdsController::instance());
  bool enabled = IsVideoButtonEnabled(buttonPlay);
  if (loaded && !enabled)
    PaintVideoButton(buttonPlay, kVideoButtonEnabled);
  else if (!loaded && enabled)
    PaintVideoButton(buttonPlay, kVideoButtonDimmed);
}

void Videos::Exit() {
  hourFinishScreen = static_cast<float>(time());
  // A failure to store the time is logged and must not keep the player in the scene. The total is
  // in minutes, so a stay of 90 seconds adds 1.5.
  try {
    auto& p = prefs();
    p.setFloat("TOTALTIMETROPHIES",
               p.getFloat("TOTALTIMETROPHIES", 0.0f) + (hourFinishScreen - hourStartScreen) / 60.0f);
  } catch (const std::exception& e) {
    log(std::string("Videos: time not stored: ") + e.what());
  }
  GameManager* gm = GameManager::instance();
  // Without a GameManager nothing tells where the player came from, so the exit leads to Splash.
  // The flag is cleared as it is used.
  if (!gm || gm->showSplash) {
    if (gm) gm->showSplash = false;
    world().loadScene("Splash");
    return;
  }
  gm->showPanel = true;
  world().loadScene("Gameplay");
}

}  // namespace game
