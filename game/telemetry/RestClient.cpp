#include "game/telemetry/RestClient.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(RestClient)

void RestClient::awake() { world().keepAcrossScenes(&gameObject()); }

void RestClient::describe(engine::Fields& f) { f.field("jsonResult", jsonResult); }

}  // namespace game
