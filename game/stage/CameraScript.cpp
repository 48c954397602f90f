/*
 * Reads the screen centre from the camera's current position at each call and registers both
 * speeds as fields.
 */
#include "game/stage/CameraScript.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(CameraScript)

float CameraScript::PosXCenterTela() const { return transform().position().x; }

void CameraScript::describe(engine::Fields& f) {
  ENGINE_FIELD(f, velocidadeTela);
  ENGINE_FIELD(f, velocidadeDefault);
}

}  // namespace game
