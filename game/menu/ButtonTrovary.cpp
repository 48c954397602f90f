/*
 * Registers the component; the constructor's flags steer the inherited press and fade.
 */
#include "game/menu/ButtonTrovary.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonTrovary)

}  // namespace game
