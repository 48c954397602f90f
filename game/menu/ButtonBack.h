#pragma once
#include "game/menu/FadeButton.h"

namespace game {

// Back (or home, by its object name) out of the album or the videos scene behind a fade.
class ButtonBack : public FadeButton {
 public:
  void start() override;
  void onPress() override;
  void describe(engine::Fields& f) override { FadeButton::describe(f); }

 protected:
  void FadeComplete() override;
};

}  // namespace game
