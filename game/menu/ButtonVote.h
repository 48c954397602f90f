#pragma once
#include "platform/engine/World.h"

namespace game {

// Opens this game's store page so that the player can rate it.
class ButtonVote : public engine::Component {
 public:
  void onPress() override;
};

}  // namespace game
