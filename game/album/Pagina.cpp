/*
 * Registers the component whose numPagina tells the album which page to fill.
 */
#include "game/album/Pagina.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Pagina)

}  // namespace game
