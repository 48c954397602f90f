#pragma once
#include "platform/engine/World.h"

namespace game {

// What every fade-and-go button shares: a press brings the black panel on screen, each frame
// darkens it, and once it is black the button's exit action runs.
class FadeButton : public engine::Component {
 public:
  static constexpr float kFadeStep = 0.03f;

  void update() override;
  void describe(engine::Fields& f) override;

  engine::GameObject* panelBlack = nullptr;
  bool showPanelBlack = false;
  engine::AudioSource* som = nullptr;

 protected:
  // Finds "PanelBlack" and the button's own sound; `hide` makes the panel invisible until a press.
  void FindPanelBlack(bool hide);
  // Plays the sound, brings the panel to the origin and starts darkening it.
  void BeginFade();
  // Runs once, when the panel has gone fully black.
  virtual void FadeComplete() = 0;
};

}  // namespace game
