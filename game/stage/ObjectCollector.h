#pragma once
#include "platform/engine/World.h"

namespace game {

// An edge trigger that removes falling leaves.
class ObjectCollector : public engine::Component {
 public:
  void onTriggerEnter(engine::Collider2D& other) override;
};

}  // namespace game
