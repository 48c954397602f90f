#include "game/menu/ButtonPlay.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonPlay)

void ButtonPlay::onPress() { log("ButtonPlay: waiting for the stage controller"); }

}  // namespace game
