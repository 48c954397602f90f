/*
 * A press starts the button's sound and then pauses the world, unless the button's red channel
 * differs from 1.
 */
#include "game/stage/ButtonPause.h"

#include "game/menu/ButtonColors.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonPause)

void ButtonPause::onPress() {
  if (OwnColor(&gameObject()).r != 1.0f) return;
  PlayIfPresent(getComponent<engine::AudioSource>());
  world().setPaused(true);
}

}  // namespace game
