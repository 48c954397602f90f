#pragma once
// game/menu: the menu and its scenery, its panels and links, the capsule menu, the scene-changing buttons.
#include "game/menu/FadeButton.h"

namespace game {

// Back (or home, by its object name) out of the album or the videos scene behind a fade.
class ButtonBack : public FadeButton {
 public:
  void awake() override {}  // it finds the panel when the scene starts
  void start() override;
  void onPress() override;
  void describe(engine::Fields& f) override { describeFade(f); }

 protected:
  void FadeComplete() override;
};

}  // namespace game
