/*
 * Registers the component; its behaviour is inherited from FadeButton, steered by the constructor.
 */
#include "game/menu/ButtonTrophy.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonTrophy)

}  // namespace game
