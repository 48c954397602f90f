/*
 * Flashes sprites between opaque and fully transparent white in two alternating phases. hourShow
 * and hourBlink hold the time at which the shown and the hidden phase began, and 0 marks the phase
 * that is not running.
 */
#include "game/effects/Blink.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Blink)

void Blink::Active(bool value) {
  active = value;
  if (value) return;
  for (auto* child : gameObject().children())
    if (auto* sr = child->getComponent<engine::SpriteRenderer>())
      sr->color = engine::Color::rgba8(255, 255, 255, 255);
}

void Blink::Paint(float alpha) {
  // The whole colour is replaced, so a sprite's own tint gives way to white.
  engine::Color c(1, 1, 1, alpha);
  if (blinkChildren)
    for (auto* child : gameObject().children())
      if (auto* sr = child->getComponent<engine::SpriteRenderer>()) sr->color = c;
  if (blinkParent)
    if (auto* sr = getComponent<engine::SpriteRenderer>()) sr->color = c;
}

void Blink::fixedUpdate() {
  if (!active) return;
  double now = time();
  // Both times start at 0.1 and this test comes first, so the first change hides. At the default
  // velocity that is from about 0.3 s on.
  if (hourShow > 0 && now - hourShow >= velocity) {
    Paint(0);
    hourBlink = static_cast<float>(now);
    hourShow = 0;
    return;
  }
  if (hourBlink > 0 && now - hourBlink >= velocity) {
    Paint(1);
    hourBlink = 0;
    hourShow = static_cast<float>(now);
  }
}

void Blink::describe(engine::Fields& f) {
  ENGINE_FIELD(f, active);
  ENGINE_FIELD(f, blinkChildren);
  ENGINE_FIELD(f, blinkParent);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, hourBlink);
  ENGINE_FIELD(f, hourShow);
}

}  // namespace game
