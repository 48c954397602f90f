/*
 * Grows an object from nothing to a stored size, then switches itself off. The SetSizeDefault
 * without arguments reads the current scale, so it belongs before Active(true), which sets that
 * scale to 0.
 */
#include "game/effects/ZoomMore.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ZoomMore)

void ZoomMore::awake() { SetSizeDefault(); }

void ZoomMore::SetSizeDefault() { SetSizeDefault(transform().localScale.x, transform().localScale.y); }

void ZoomMore::SetSizeDefault(float x, float y) {
  sizeXDefault = x;
  sizeYDefault = y;
}

void ZoomMore::Active(bool value) {
  active = value;
  if (!value) return;
  transform().localScale.x = 0;
  transform().localScale.y = 0;
  zooming = true;
}

void ZoomMore::fixedUpdate() {
  if (!active) return;
  auto& s = transform().localScale;
  s.x += velocity;
  s.y += velocity;
  // Width alone ends the growth; both axes then snap to the target, which removes any overshoot.
  if (s.x >= sizeXDefault) {
    s.x = sizeXDefault;
    s.y = sizeYDefault;
    active = false;
    zooming = false;
  }
}

void ZoomMore::describe(engine::Fields& f) {
  ENGINE_FIELD(f, sizeXDefault);
  ENGINE_FIELD(f, sizeYDefault);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, active);
  ENGINE_FIELD(f, zooming);
}

}  // namespace game
