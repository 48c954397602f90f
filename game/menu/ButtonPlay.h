#pragma once
#include "platform/engine/World.h"

namespace game {

// The stage panel's Play button: asks the stage controller for the next stage.
class ButtonPlay : public engine::Component {
 public:
  void onPress() override;
};

}  // namespace game
