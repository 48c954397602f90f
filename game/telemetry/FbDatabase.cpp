#include "game/telemetry/FbDatabase.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(FbDatabase)

void FbDatabase::awake() {
  log("Awake FbDatabase -> 1º a Executar!");
  world().keepAcrossScenes(&gameObject());
}

void FbDatabase::describe(engine::Fields& f) { f.field("userId", userId); }

void FbDatabase::StartFirebaseDatabase() {}

void FbDatabase::Save() {}

}  // namespace game
