/*
 * Turns a press on the capsule into MenuZbk::Move(true) and hides the capsule, which the menu
 * shows again when its closing flight ends.
 */
#include "game/menu/MenuZbkSmall.h"

#include "game/menu/MenuZbk.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(MenuZbkSmall)

void MenuZbkSmall::describe(engine::Fields& f) {
  ENGINE_FIELD(f, menuZbk);
  ENGINE_FIELD(f, menuZbkClass);
}

void MenuZbkSmall::awake() {
  if (!menuZbk) menuZbk = world().findAny("MenuZbk");
  if (menuZbk && !menuZbkClass) menuZbkClass = menuZbk->getComponent<MenuZbk>();
}

void MenuZbkSmall::onPress() {
  // With no menu the capsule stays visible, as nothing would bring it back.
  if (!menuZbkClass) return;
  menuZbkClass->Move(true);
  gameObject().setActive(false);
}

}  // namespace game
