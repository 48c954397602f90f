#pragma once
#include "platform/engine/World.h"

namespace game {

// One bird of the menu's sky: flies straight across at a fixed step and is gone at the far side.
class FlyingBird : public engine::Component {
 public:
  static constexpr float kPosXDefault = 3.3f;
  static constexpr float kPosYDefault = 3.41f;

  void awake() override;
  void describe(engine::Fields& f) override;

  // From the default point, with the default step, end and size.
  void Move();
  // From the given point, with the default step, end and size.
  void Move(float posX, float posY);
  // Everything given; the wing beat keeps its phase.
  void Move(float posX, float posY, float velocity, float posXEnd, float size);

  float posXDefault = kPosXDefault;
  float posYDefault = kPosYDefault;
  float velocityDefault = -0.005f;
  float posXEndDefault = -3.3f;
  float sizeDefault = 0.3f;
  engine::Animator* anim = nullptr;

 private:
  void StartWings();
  engine::Routine Fly(float posX, float posY, float velocity, float posXEnd, float size);
};

}  // namespace game
