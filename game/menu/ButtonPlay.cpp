/*
 * Only raises the restart flag on the object tagged BigEgg; without that object or component a
 * press does nothing.
 */
#include "game/menu/ButtonPlay.h"

#include "game/stage/BigEgg.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonPlay)

void ButtonPlay::onPress() {
  auto* egg = findWithTag("BigEgg");
  if (auto* bigEgg = engine::componentOf<BigEgg>(egg)) bigEgg->restart = true;
}

}  // namespace game
