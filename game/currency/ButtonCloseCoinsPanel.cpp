/*
 * Closes the coins panel on a press, unless the double-coins video button is busy. awake resolves
 * both components from the panel object, and onPress works without either of them.
 */
#include "game/currency/ButtonCloseCoinsPanel.h"

#include "game/currency/DoubleCoinsButton.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonCloseCoinsPanel)

void ButtonCloseCoinsPanel::awake() {
  if (panelCoinsGameplay) panelCoinsGameplayClass = panelCoinsGameplay->getComponent<PanelCoinsGameplay>();
  // Without a scene value, the panel's own video button.
  if (!buttonVideoGameplayClass && panelCoinsGameplayClass && panelCoinsGameplayClass->buttonVideoGameplay)
    buttonVideoGameplayClass =
        panelCoinsGameplayClass->buttonVideoGameplay->getComponent<DoubleCoinsButton>();
}

void ButtonCloseCoinsPanel::onPress() {
  // Despite its name, VideoFinished is true while the video runs or pays, so the press is dropped
  // during that time.
  if (buttonVideoGameplayClass && buttonVideoGameplayClass->VideoFinished()) return;
  if (panelCoinsGameplayClass) panelCoinsGameplayClass->ClosePanel(true);
}

void ButtonCloseCoinsPanel::describe(engine::Fields& f) {
  ENGINE_FIELD(f, panelCoinsGameplay);
  ENGINE_FIELD(f, buttonVideoGameplayClass);
  ENGINE_FIELD(f, panelCoinsGameplayClass);
}

}  // namespace game
