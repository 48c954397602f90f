#pragma once
#include "platform/engine/World.h"

namespace game {

// Grows an object in from nothing to its target scale, once per activation.
class ZoomMore : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  void SetSizeDefault();
  void SetSizeDefault(float x, float y);
  bool Active() const { return active; }
  // Writing true starts the grow-in from scale 0.
  void Active(bool value);

  float sizeXDefault = 0, sizeYDefault = 0;
  float velocity = 0.01f;
  bool active = false;
  bool zooming = false;
};

}  // namespace game
