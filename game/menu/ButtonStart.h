#pragma once
#include "game/menu/FadeButton.h"

namespace game {

// The menu's play button: fades to black and starts the play scene.
class ButtonStart : public FadeButton {
 public:
  void awake() override {}  // it finds the panel when the scene starts
  void start() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

 protected:
  void FadeComplete() override;
};

}  // namespace game
