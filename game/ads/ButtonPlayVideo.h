#pragma once
#include "platform/engine/World.h"

namespace game {

// The play button of the videos scene ("ButtonPlay"): plays a rewarded video and counts it, and
// once a bonus egg is waiting it pulses and leads to the play scene behind a fade.
class ButtonPlayVideo : public engine::Component {
 public:
  static constexpr float kPressInterval = 3.0f;
  static constexpr float kFadeStep = 0.03f;

  void awake() override;
  void fixedUpdate() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  // Counts a watched video and shows the new count; a bonus count starts the pulse.
  void RewardPlayer();

  bool showVideo = false;
  bool showPanelBlack = false;
  bool makeZoom = false;
  bool maximizeButton = false;
  int videosWatched = 0;
  float scaleButtonDefault = 0;
  float scaleMaxButton = 0.8f;
  float scaleMinbutton = 0.5f;
  float velocidadeButton = 0.004f;
  // Never pressed yet: the first press is accepted however early it comes.
  float hourClicked = -kPressInterval;
  engine::GameObject* panelBlack = nullptr;
  engine::GameObject* videoNumber1 = nullptr;
  engine::GameObject* videoNumber2 = nullptr;
  engine::GameObject* videoNumber3 = nullptr;
  engine::GameObject* videoNumbers = nullptr;

 private:
  void FadeToBonusEgg();
  void Pulse();
};

}  // namespace game
