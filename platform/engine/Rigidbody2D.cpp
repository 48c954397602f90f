// A body: velocity and gravity scale, moved by the world at the fixed tick.
#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void Rigidbody2D::describe(Fields& f) {
  f.field("velocity", velocity);
  f.field("gravityScale", gravityScale);
  f.field("angularVelocity", angularVelocity);
  f.field("simulated", simulated);
}

}  // namespace engine
