#include "game/menu/ButtonPlay.h"

#include "game/stage/BigEgg.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonPlay)

void ButtonPlay::onPress() {
  auto* egg = findWithTag("BigEgg");
  if (auto* bigEgg = egg ? egg->getComponent<BigEgg>() : nullptr) bigEgg->restart = true;
}

}  // namespace game
