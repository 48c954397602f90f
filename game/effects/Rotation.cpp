/*
 * Turns an object about z, in a direction drawn at random on waking. It keeps its own angle and
 * overwrites the transform's z with it.
 */
#include "game/effects/Rotation.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Rotation)

void Rotation::awake() { rightDirection = random().value() >= 0.5f; }

void Rotation::TypeRotation(const std::string& /*value*/) {
  // Twenty times the default factor. acel is not reset, so a second call carries on from the speed
  // reached.
  acelFactor = 0.1f;
  active = true;
  typeRotation = "A";
}

void Rotation::fixedUpdate() {
  if (!active) return;
  float sign = rightDirection ? -1.0f : 1.0f;
  if (typeRotation == "C") {
    angle += sign * velocity;
  } else if (typeRotation == "A") {
    // With the default velocity, the first steps after TypeRotation turn by 0.9, 1.0 and 1.1.
    acel += acelFactor;
    angle += sign * (acel + velocity);
  } else {
    return;
  }
  transform().localEulerAngles.z = angle;
}

void Rotation::describe(engine::Fields& f) {
  ENGINE_FIELD(f, active);
  ENGINE_FIELD(f, rightDirection);
  ENGINE_FIELD(f, angle);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, acel);
  ENGINE_FIELD(f, acelFactor);
  ENGINE_FIELD(f, typeRotation);
}

}  // namespace game
