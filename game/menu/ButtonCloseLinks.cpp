/*
 * Hides one object on a press and counts the press in the preferences, falling back to its parent
 * when no object was set.
 */
#include "game/menu/ButtonCloseLinks.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonCloseLinks)

void ButtonCloseLinks::awake() {
  if (!buttonLink) buttonLink = gameObject().parent();
}

void ButtonCloseLinks::onPress() {
  if (buttonLink) buttonLink->setActive(false);
  prefs().addInt("NumberClosedLinkGames", 1);
}

}  // namespace game
