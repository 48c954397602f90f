/*
 * Copies the target picture's sorting layer onto its own picture at each update, unless either one
 * is missing.
 */
#include "game/album/MatchLayer.h"

#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(MatchLayer)

void MatchLayer::update() {
  auto* own = getComponent<engine::SpriteRenderer>();
  auto* other = engine::componentOf<engine::SpriteRenderer>(target);
  if (own && other) own->sortingLayer = other->sortingLayer;
}

}  // namespace game
