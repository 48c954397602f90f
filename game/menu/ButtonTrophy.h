#pragma once
#include "game/menu/FadeButton.h"

namespace game {

// The trophy button: a fade-and-go button to "Videos" with no guard of its own.
class ButtonTrophy : public FadeButton {
 public:
  ButtonTrophy() { nameNextScene = "Videos"; }
};

}  // namespace game
