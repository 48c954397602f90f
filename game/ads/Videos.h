#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

class ButtonPlayVideo;

// Main component of the videos scene: shows how many videos the player has watched, fades the
// scene in, and keeps the play button dimmed or enabled by whether a video is ready.
class Videos : public engine::Component {
 public:
  static constexpr float kFadeStep = 0.03f;
  static constexpr float kParkedX = -30.0f;
  static constexpr float kCheckInterval = 1.0f;

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  // Leaves the scene once the back button has faded it out: to the menu when the player came
  // from there, else to the play scene's stage panel.
  void Exit();

  std::string backgroundDay;
  std::string backgroundNight;
  engine::GameObject* panelBlack = nullptr;
  engine::GameObject* buttonPlay = nullptr;
  engine::GameObject* buttonBack = nullptr;
  engine::GameObject* videoNumber1 = nullptr;
  engine::GameObject* videoNumber2 = nullptr;
  engine::GameObject* videoNumber3 = nullptr;
  engine::GameObject* videoNumbers = nullptr;
  bool showPanelBlack = true;
  bool faseBonusReady = false;
  int videosWatched = 0;
  int numLastVideo = 0;
  float scaleButtonDefault = 0;
  float hourTested = 0;
  float hourStartScreen = 0;
  float hourFinishScreen = 0;

 private:
  ButtonPlayVideo* buttonPlayVideo() const;
  void SetBackground();
  void FadeIn();
  void CheckButtonPlay();
};

}  // namespace game
