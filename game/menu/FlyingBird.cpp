/*
 * Flies a bird along a horizontal line. awake parks the object and deactivates it; a Move overload
 * activates it and starts the Fly routine, which steps x until the end is passed and then destroys
 * the object, so a bird makes a single flight.
 */
#include "game/menu/FlyingBird.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(FlyingBird)

void FlyingBird::describe(engine::Fields& f) {
  ENGINE_FIELD(f, posXDefault);
  ENGINE_FIELD(f, posYDefault);
  ENGINE_FIELD(f, velocityDefault);
  ENGINE_FIELD(f, posXEndDefault);
  ENGINE_FIELD(f, sizeDefault);
  ENGINE_FIELD(f, anim);
}

void FlyingBird::awake() {
  gameObject().name = "FlyingBird";
  transform().setPosition(6, 6, 0);
  if (!anim) anim = getComponent<engine::Animator>();
  gameObject().setActive(false);
}

void FlyingBird::StartWings() {
  // Each bird of a flock starts its wing beat at its own point, so they never flap in step.
  const float phase = random().value();
  if (anim) anim->play("FlyingBird", phase);
}

void FlyingBird::Move() { Move(posXDefault, posYDefault); }

void FlyingBird::Move(float posX, float posY) {
  // awake left the bird inactive, so it is switched on before its animation and routine start.
  gameObject().setActive(true);
  StartWings();
  startRoutine(Fly(posX, posY, velocityDefault, posXEndDefault, sizeDefault));
}

void FlyingBird::Move(float posX, float posY, float velocity, float posXEnd, float size) {
  gameObject().setActive(true);
  startRoutine(Fly(posX, posY, velocity, posXEnd, size));
}

engine::Routine FlyingBird::Fly(float posX, float posY, float velocity, float posXEnd, float size) {
  transform().setPosition(posX, posY, 0);
  transform().localScale.x = size;
  transform().localScale.y = size;
  // Turned about the vertical axis, a bird flying right faces right.
  if (velocity > 0) transform().localEulerAngles.y = 180;
  for (;;) {
    engine::Vec3 p = transform().position();
    // The step is per wait, not per second: from 3.3 to -3.3 at -0.005 takes about 1320 waits,
    // some 13 seconds if each lasts just 0.01.
    p.x += velocity;
    transform().setPosition(p);
    co_await engine::seconds(0.01f);
    const float x = transform().position().x;
    // The sign of the step decides which side lies past the end; a step of zero meets neither
    // test, so velocity must not be 0.
    if ((velocity < 0 && x < posXEnd) || (velocity > 0 && x > posXEnd)) {
      world().destroy(&gameObject());
      co_return;
    }
  }
}

}  // namespace game
