#include "game/telemetry/FirebaseController.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(FirebaseController)

void FirebaseController::awake() { world().keepAcrossScenes(&gameObject()); }

void FirebaseController::describe(engine::Fields& f) { f.field("connected", connected); }

void FirebaseController::StartFirebase(bool value) {
  if (auto* a = world().services().analytics) a->setCollectionEnabled(value);
  connected = true;
}

engine::Routine FirebaseController::SetFirebaseEvents() { co_return; }

}  // namespace game
