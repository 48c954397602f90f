#pragma once
#include "game/menu/FadeButton.h"

namespace game {

class Splash;

// The menu's play button: fades to black and starts the play scene.
class ButtonStart : public FadeButton {
 public:
  void start() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  Splash* splashClass = nullptr;

 protected:
  void FadeComplete() override;
};

}  // namespace game
