// A body: velocity and gravity scale, moved by the world at the fixed tick.
#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void Rigidbody2D::describe(Fields& f) {
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, gravityScale);
  ENGINE_FIELD(f, angularVelocity);
  ENGINE_FIELD(f, simulated);
}

}  // namespace engine
