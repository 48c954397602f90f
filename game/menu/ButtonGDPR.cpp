/*
 * Turns the pressed object's name into a call on the consent panel's GDPR component: yes and no
 * record an answer, close gives the menu back.
 */
#include "game/menu/ButtonGDPR.h"

#include "game/menu/GDPR.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonGDPR)

void ButtonGDPR::describe(engine::Fields& f) {
  ENGINE_FIELD(f, panelGdpr);
  ENGINE_FIELD(f, sounds);
  ENGINE_FIELD(f, gdprClass);
}

void ButtonGDPR::awake() {
  if (!panelGdpr) panelGdpr = find("PanelGDPR");
  if (!panelGdpr) return;
  // Replaces a list set in the scene, so sounds[0] is the panel's first audio source, not one of
  // the button's own.
  sounds = panelGdpr->getComponents<engine::AudioSource>();
  if (!gdprClass) gdprClass = panelGdpr->getComponent<GDPR>();
}

void ButtonGDPR::onPress() {
  if (!sounds.empty() && sounds[0]) sounds[0]->play();
  if (!gdprClass) return;
  const std::string& name = gameObject().name;
  if (name == "ButtonGDPRYes")
    gdprClass->ShowPanelYesNo("Yes");
  else if (name == "ButtonGDPRNo")
    gdprClass->ShowPanelYesNo("No");
  else if (name == "ButtonGDPRClose")
    gdprClass->ClosePanelGDPR();
}

}  // namespace game
