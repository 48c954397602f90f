#pragma once
#include "platform/engine/World.h"

namespace game {

// Takes the presses that land on a modal backdrop, so that nothing behind it reacts.
class PressBlocker : public engine::Component {
 public:
  void onPress() override {}
};

}  // namespace game
