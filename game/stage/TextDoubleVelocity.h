#pragma once
#include "platform/engine/World.h"

namespace game {

// The "double speed" notice: drops in from the top, rests, and rises away.
class TextDoubleVelocity : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void describe(engine::Fields& f) override;

  float velocity = 0.1f;

 private:
  engine::Routine Move();
  engine::GameObject* numberClicksEgg_ = nullptr;
};

}  // namespace game
