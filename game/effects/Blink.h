#pragma once
// game/effects: motions and flashes any object can carry, and the falling leaves of golden stages.
#include "platform/engine/World.h"

namespace game {

// Flashes an object's children (and optionally the object) on and off, `velocity` seconds each.
class Blink : public engine::Component {
 public:
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  bool Active() const { return active; }
  // Switching off also makes every direct child opaque white again.
  void Active(bool value);

  bool active = false;
  bool blinkChildren = true;
  bool blinkParent = false;
  float velocity = 0.2f;
  float hourBlink = 0.1f;
  float hourShow = 0.1f;

 private:
  void Paint(float alpha);
};

}  // namespace game
