#pragma once
// game/stage: the play scene: the big egg, the row of small eggs, background, counters, saved stage.
#include "platform/engine/World.h"

namespace game {

// An edge trigger that turns the background's drift around.
class BGCollector : public engine::Component {
 public:
  void onTriggerEnter(engine::Collider2D& other) override;
};

}  // namespace game
