/*
 * Moves the scale up and down in fixed steps between two limits that awake derives from the
 * starting scale. The flag maximize holds the direction, and clearing active freezes the scale
 * where it is.
 */
#include "game/effects/Zoom.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Zoom)

void Zoom::awake() {
  sizeXDefault = transform().localScale.x;
  sizeYDefault = transform().localScale.y;
  // With percent 0.05, a starting scale of 1 gives limits of 1.05 and 0.95.
  sizeXMax = sizeXDefault * (1 + percent);
  sizeYMax = sizeYDefault * (1 + percent);
  sizeXMin = sizeXDefault * (1 - percent);
  sizeYMin = sizeYDefault * (1 - percent);
}

void Zoom::fixedUpdate() {
  if (!active) return;
  auto& s = transform().localScale;
  // Only x is compared and y takes the same step.
  if (maximize) {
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
  f.field("sizeXDefault", sizeXDefault);
  f.field("sizeYDefault", sizeYDefault);
  f.field("sizeXMax", sizeXMax);
  f.field("sizeYMax", sizeYMax);
  f.field("sizeXMin", sizeXMin);
  f.field("sizeYMin", sizeYMin);
  f.field("percent", percent);
  f.field("velocity", velocity);
  f.field("active", active);
  f.field("maximize", maximize);
}

}  // namespace game
