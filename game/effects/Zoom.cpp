/*
 * Moves an object's scale up and down between two bounds around its size on waking. The bounds are
 * worked out once, so a later change of `percent` or of the scale does not shift them.
 */
#include "game/effects/Zoom.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Zoom)

void Zoom::awake() {
  sizeXDefault = transform().localScale.x;
  sizeYDefault = transform().localScale.y;
  sizeXMax = sizeXDefault * (1 + percent);
  sizeYMax = sizeYDefault * (1 + percent);
  sizeXMin = sizeXDefault * (1 - percent);
  sizeYMin = sizeYDefault * (1 - percent);
}

void Zoom::fixedUpdate() {
  if (!active) return;
  auto& s = transform().localScale;
  if (maximize) {
    // Width alone decides when to turn, and height moves by the same amount. From 1.0, the
    // defaults reach 1.05 in about 100 steps.
    if (s.x < sizeXMax) {
      s.x += velocity;
      s.y += velocity;
    } else {
      maximize = false;
    }
  } else if (s.x > sizeXMin) {
    s.x -= velocity;
    s.y -= velocity;
  } else {
    maximize = true;
  }
}

void Zoom::describe(engine::Fields& f) {
  ENGINE_FIELD(f, sizeXDefault);
  ENGINE_FIELD(f, sizeYDefault);
  ENGINE_FIELD(f, sizeXMax);
  ENGINE_FIELD(f, sizeYMax);
  ENGINE_FIELD(f, sizeXMin);
  ENGINE_FIELD(f, sizeYMin);
  ENGINE_FIELD(f, percent);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, active);
  ENGINE_FIELD(f, maximize);
}

}  // namespace game
