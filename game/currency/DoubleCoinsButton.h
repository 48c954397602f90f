#pragma once
#include "platform/engine/World.h"

namespace game {

// What the coins panel, its close button and the coin burst need of the double-coins video
// button on "ButtonPlayAd"; the button component derives from it.
class DoubleCoinsButton : public engine::Component {
 public:
  // Lays out the amounts on the button; num2 and num3 may be null.
  virtual void SetCoinNumbers(int value, int qtdGems, engine::GameObject* num1, engine::GameObject* num2,
                              engine::GameObject* num3) = 0;
  // True while the button's video runs or pays.
  virtual bool VideoFinished() const = 0;
};

}  // namespace game
