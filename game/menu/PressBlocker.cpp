/*
 * Registers the component whose empty press handler absorbs presses.
 */
#include "game/menu/PressBlocker.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(PressBlocker)

}  // namespace game
