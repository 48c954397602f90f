/*
 * Shows pop-up panels and carries their button presses. A press plays its sound, climbs to the
 * nearest ActionPanel and hands over the action name, which PanelQuit answers by quitting or
 * hiding. Closing only hides the panel, so Show looks for an existing one before making another.
 */
#include "game/menu/ActionPanel.h"

#include "game/menu/ButtonColors.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(PanelButton)
ENGINE_COMPONENT(PanelQuit)

void PanelButton::describe(engine::Fields& f) { f.field("action", action); }

void PanelButton::onPress() {
  PlayIfPresent(getComponent<engine::AudioSource>());
  // The search starts at the parent; with no panel above, the press only plays its sound.
  for (engine::GameObject* o = gameObject().parent(); o; o = o->parent())
    if (auto* panel = o->getComponent<ActionPanel>()) {
      panel->Act(action);
      return;
    }
}

engine::GameObject* ActionPanel::Show(engine::World& world, const std::string& name,
                                      const std::string& path) {
  engine::GameObject* panel = world.findAny(name);
  if (!panel) {
    try {
      panel = world.instantiate(path);
    } catch (const std::exception& e) {
      world.log().write(name + " not shown: " + e.what());
      return nullptr;
    }
  }
  panel->setActive(true);
  return panel;
}

PanelQuit* PanelQuit::Open(engine::World& world) {
  return engine::componentOf<PanelQuit>(Show(world, "PanelQuit", kTemplate));
}

bool PanelQuit::onBack() {
  // Back has the same effect as "no".
  gameObject().setActive(false);
  return true;
}

void PanelQuit::Act(const std::string& action) {
  // Any other name is ignored and the question stays open.
  if (action == "yes")
    world().requestQuit();
  else if (action == "no")
    gameObject().setActive(false);
}

}  // namespace game
