/*
 * Looks the menu up by name unless the scene already linked it, and turns a press into
 * MoveBack(true); with no menu found, a press does nothing.
 */
#include "game/menu/ButtonCloseMenuZbk.h"

#include "game/menu/MenuZbk.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonCloseMenuZbk)

void ButtonCloseMenuZbk::describe(engine::Fields& f) { ENGINE_FIELD(f, menuZbkClass); }

void ButtonCloseMenuZbk::awake() {
  if (menuZbkClass) return;
  if (auto* menu = world().findAny("MenuZbk")) menuZbkClass = menu->getComponent<MenuZbk>();
}

void ButtonCloseMenuZbk::onPress() {
  if (menuZbkClass) menuZbkClass->MoveBack(true);
}

}  // namespace game
