/*
 * Hands a press to the linked panel's ClosePanel; the link is not looked up here, so while it is
 * unset a press does nothing.
 */
#include "game/menu/ButtonCloseNewVersion.h"

#include "game/menu/PanelNewVersion.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonCloseNewVersion)

void ButtonCloseNewVersion::describe(engine::Fields& f) { ENGINE_FIELD(f, panelNewVersionClass); }

void ButtonCloseNewVersion::onPress() {
  if (panelNewVersionClass) panelNewVersionClass->ClosePanel(true);
}

}  // namespace game
