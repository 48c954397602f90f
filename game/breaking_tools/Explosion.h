#pragma once
// game/breaking_tools: what strikes the big egg (the hand or the rubber hammer) and its burst.
#include "platform/engine/World.h"

namespace game {

// The short burst where the hammer arrives.
class Explosion : public engine::Component {
 public:
  void awake() override;
  void start() override;

  void DestroyExplosion();
  void SetVisibleFalse();

  engine::AudioSource* som = nullptr;
  engine::GameObject* itemBreaker = nullptr;
};

}  // namespace game
