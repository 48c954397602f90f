#pragma once
#include "game/menu/FadeButton.h"

namespace game {

// Home to the menu from the album or the play scene behind a fade.
class ButtonHome : public FadeButton {
 public:
  void awake() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  engine::GameObject* bigEgg = nullptr;

 protected:
  void FadeComplete() override;
};

}  // namespace game
