/*
 * Plays its sound at start; DestroyExplosion and SetVisibleFalse both destroy the whole object, so
 * it cannot be shown again afterwards.
 */
#include "game/breaking_tools/Explosion.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Explosion)

void Explosion::awake() {
  som = getComponent<engine::AudioSource>();
  itemBreaker = find("ItemBreaker");
}

void Explosion::start() {
  if (som) som->play();
}

void Explosion::DestroyExplosion() { world().destroy(&gameObject()); }

void Explosion::SetVisibleFalse() { world().destroy(&gameObject()); }

}  // namespace game
