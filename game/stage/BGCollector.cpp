/*
 * Turns the background's shared drift direction around when the picture touches an edge collector.
 */
#include "game/stage/BGCollector.h"

#include "game/core/GameManager.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(BGCollector)

void BGCollector::onTriggerEnter(engine::Collider2D& other) {
  if (other.gameObject().tag != "Background") return;
  auto* gm = GameManager::instance();
  if (!gm) return;
  const std::string& side = gameObject().name;
  // Each edge reverses only drift heading towards it, so touching it again changes nothing.
  if (side == "Background Collector Left" && gm->sentidoBackground == -1)
    gm->sentidoBackground = 1;
  else if (side == "Background Collector Right" && gm->sentidoBackground == 1)
    gm->sentidoBackground = -1;
}

}  // namespace game
