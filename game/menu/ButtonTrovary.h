#pragma once
#include "game/menu/FadeButton.h"

namespace game {

// The album button: a fade-and-go button to "Trovary", taken only while it is fully opaque and
// (on the menu) not while the new-version panel is up; leaving the menu adds up its time.
class ButtonTrovary : public FadeButton {
 public:
  ButtonTrovary() {
    nameNextScene = "Trovary";
    onlyWhenOpaque = true;
    blockedByNewVersion = true;
    addMenuTime = true;
  }
};

}  // namespace game
