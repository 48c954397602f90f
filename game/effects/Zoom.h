#pragma once
#include "platform/engine/World.h"

namespace game {

// Makes an object breathe: grows and shrinks its scale by `percent` around its own size.
class Zoom : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  float sizeXDefault = 0, sizeYDefault = 0;
  float sizeXMax = 0, sizeYMax = 0;
  float sizeXMin = 0, sizeYMin = 0;
  float percent = 0.05f;
  float velocity = 0.0005f;
  bool active = true;
  bool maximize = true;
};

}  // namespace game
