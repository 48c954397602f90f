#include "game/effects/Shake.h"

#include "game/core/PlayerSettings.h"
#include "platform/engine/Registry.h"

namespace game {

namespace {
constexpr float kReducedSwing = 0.25f;
}  // namespace

ENGINE_COMPONENT(Shake)

void Shake::awake() {
  if (startStop) {
    hourStop = 0.1f;
    timeStoped = random().range(0.2f, 2.0f);
  }
}

void Shake::ResetPosition() { transform().localEulerAngles = engine::Vec3(0, 0, 0); }

void Shake::CountSwing() {
  if (qtdeMovsMax <= 0 || passedZeroPos) return;
  passedZeroPos = true;
  qtdeMovs += 1;
  if (qtdeMovs >= qtdeMovsMax) {
    qtdeMovs = 0;
    active = false;
    if (startStop) {
      hourStop = static_cast<float>(time());
      timeStoped = random().range(3.0f, 5.0f);
    }
  }
}

void Shake::fixedUpdate() {
  if (hourStop > 0 && time() - hourStop > timeStoped) {
    hourStop = 0;
    active = true;
  }
  if (!active) return;
  if (movingLeft) {
    angle += velocity;
    if (angle >= 0) CountSwing();
    if (angle > angleMax) {
      movingLeft = false;
      passedZeroPos = false;
    }
  } else {
    angle -= velocity;
    if (angle <= 0) CountSwing();
    if (angle < -angleMax) {
      movingLeft = true;
      passedZeroPos = false;
    }
  }
  // Reduced motion shows a quarter of the swing; the swing itself, and what counts it, are the same.
  const float shown = ReducedMotion() ? angle * kReducedSwing : angle;
  transform().localEulerAngles = engine::Vec3(0, positionRight ? 0.0f : -180.0f, shown);
}

void Shake::describe(engine::Fields& f) {
  f.field("active", active);
  f.field("movingLeft", movingLeft);
  f.field("positionRight", positionRight);
  f.field("passedZeroPos", passedZeroPos);
  f.field("angleMax", angleMax);
  f.field("velocity", velocity);
  f.field("qtdeMovsMax", qtdeMovsMax);
  f.field("angle", angle);
  f.field("qtdeMovs", qtdeMovs);
  f.field("hourStop", hourStop);
  f.field("timeStoped", timeStoped);
  f.field("startStop", startStop);
}

}  // namespace game
