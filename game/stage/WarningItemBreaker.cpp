/*
 * Runs one timed delivery: a burst appears, the big egg makes its hammer at 0.5 s, the burst goes
 * at 0.6 s and the object switches itself off at 0.7 s.
 */
#include "game/stage/WarningItemBreaker.h"

#include "game/breaking_tools/Explosion.h"
#include "game/stage/BigEgg.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(WarningItemBreaker)

void WarningItemBreaker::awake() { posX = transform().position().x; }

void WarningItemBreaker::start() {
  // The stage set-up may already have started the delivery; it must survive this start.
  if (!routineRunning(routine_)) gameObject().setActive(false);
}

void WarningItemBreaker::ResetWarning() {
  engine::Vec3 p = transform().position();
  transform().setPosition(posX, p.y, 0);
  // A call during a running delivery only puts the object back at its starting x; no second hammer
  // follows.
  if (!routineRunning(routine_)) routine_ = startRoutine(Deliver());
}

engine::Routine WarningItemBreaker::Deliver() {
  engine::GameObject* explosion = nullptr;
  try {
    explosion = world().instantiate("Prefabs/Gameplay/Explosion", engine::Vec3(2.08f, 2.77f, 0));
  } catch (const std::exception& e) {
    // Without a burst the delivery goes on, since the hammer matters more.
    log(std::string("Explosion template: ") + e.what());
  }
  // The id is kept because the burst may be gone after the waits, and the pointer alone could not
  // tell.
  const uint64_t explosionId = explosion ? explosion->id() : 0;
  co_await engine::seconds(0.5f);
  if (bigEggClass) bigEggClass->CreateHammer();
  co_await engine::seconds(0.1f);
  if (world().alive(explosion, explosionId))
    if (auto* e = explosion->getComponent<Explosion>()) e->DestroyExplosion();
  co_await engine::seconds(0.1f);
  routine_ = 0;
  gameObject().setActive(false);
}

void WarningItemBreaker::describe(engine::Fields& f) {
  ENGINE_FIELD(f, bigEggClass);
  ENGINE_FIELD(f, posX);
}

}  // namespace game
