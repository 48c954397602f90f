#pragma once
#include "platform/engine/World.h"

namespace game {

// The play scene's pause button: the game stands still (clock, routines, sound) until the next
// tap or key.
class ButtonPause : public engine::Component {
 public:
  void onPress() override;
};

}  // namespace game
