/*
 * Swings an angle between two limits and can stop after a set number of passes through zero.
 * CountSwing ends a run and, with startStop, notes the time and draws a rest; fixedUpdate starts
 * the next run when that rest is over. Other code can start a run by setting active, as GameGems
 * does.
 */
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
    // Above zero means a rest is being timed, so the start value cannot be 0.
    hourStop = 0.1f;
    timeStoped = random().range(0.2f, 2.0f);
  }
}

void Shake::ResetPosition() { transform().localEulerAngles = engine::Vec3(0, 0, 0); }

void Shake::CountSwing() {
  // passedZeroPos lets one pass count once; the turning points clear it. It starts true, so
  // leaving the rest position is not counted: a maximum of 2 gives one swing to each side.
  if (qtdeMovsMax <= 0 || passedZeroPos) return;
  passedZeroPos = true;
  qtdeMovs += 1;
  if (qtdeMovs >= qtdeMovsMax) {
    qtdeMovs = 0;
    // The current step still writes its angle, so the object stops within one `velocity` of zero.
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
    // With the defaults the turn comes at 10.4, after 13 steps from 0.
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
  ENGINE_FIELD(f, active);
  ENGINE_FIELD(f, movingLeft);
  ENGINE_FIELD(f, positionRight);
  ENGINE_FIELD(f, passedZeroPos);
  ENGINE_FIELD(f, angleMax);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, qtdeMovsMax);
  ENGINE_FIELD(f, angle);
  ENGINE_FIELD(f, qtdeMovs);
  ENGINE_FIELD(f, hourStop);
  ENGINE_FIELD(f, timeStoped);
  ENGINE_FIELD(f, startStop);
}

}  // namespace game
