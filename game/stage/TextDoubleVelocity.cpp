/*
 * Slides a notice down to a resting height, holds it two seconds, then sends it back up and
 * destroys its object, hiding the egg's click counter meanwhile.
 */
#include "game/stage/TextDoubleVelocity.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(TextDoubleVelocity)

namespace {
constexpr float kTopY = 5.92f;
constexpr float kRestY = 2.17f;
}  // namespace

void TextDoubleVelocity::awake() { transform().setPosition(0, kTopY, 0); }

void TextDoubleVelocity::start() {
  numberClicksEgg_ = find("NumberClicksEgg");
  if (numberClicksEgg_) numberClicksEgg_->setActive(false);
  startRoutine(Move());
}

engine::Routine TextDoubleVelocity::Move() {
  bool stopped = false;
  while (true) {
    float y = transform().position().y;
    if (stopped && y >= kTopY) {
      // The counter may have been destroyed during the waits, hence the alive check.
      if (numberClicksEgg_ && world().alive(numberClicksEgg_)) numberClicksEgg_->setActive(true);
      world().destroy(&gameObject());
      co_return;
    }
    transform().setPosition(0, y - velocity, 0);
    if (!stopped && transform().position().y <= kRestY) {
      stopped = true;
      // At 0.1 a step the 38th step reaches 2.12, so the height is set back to 2.17 exactly.
      transform().setPosition(0, kRestY, 0);
      velocity = -velocity;
      co_await engine::seconds(2.0f);
    }
    co_await engine::seconds(0.01f);
  }
}

void TextDoubleVelocity::describe(engine::Fields& f) { ENGINE_FIELD(f, velocity); }

}  // namespace game
