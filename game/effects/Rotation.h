#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// Spins an object at a constant ("C") or growing ("A") speed.
class Rotation : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  const std::string& TypeRotation() const { return typeRotation; }
  // Whatever is written, starts a fast accelerating spin.
  void TypeRotation(const std::string& value);

  bool active = false;
  bool rightDirection = true;
  float angle = 0;
  float velocity = 0.8f;
  float acel = 0;
  float acelFactor = 0.005f;
  std::string typeRotation = "C";
};

}  // namespace game
