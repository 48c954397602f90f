/*
 * Destroys objects tagged "Folha" or "StarRoleta" that enter its trigger and ignores other tags.
 */
#include "game/stage/ObjectCollector.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ObjectCollector)

void ObjectCollector::onTriggerEnter(engine::Collider2D& other) {
  const std::string& tag = other.gameObject().tag;
  if (tag == "Folha" || tag == "StarRoleta") world().destroy(&other.gameObject());
}

}  // namespace game
