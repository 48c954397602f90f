/*
 * Passes a press of the close button on to the coins panel, unless the double-coins button holds
 * it back.
 */
#include "game/currency/ButtonCloseCoinsPanel.h"

#include "game/currency/DoubleCoinsButton.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonCloseCoinsPanel)

void ButtonCloseCoinsPanel::awake() {
  // The panel component is looked up first because the fallback below reaches the video button
  // through it.
  if (panelCoinsGameplay) panelCoinsGameplayClass = panelCoinsGameplay->getComponent<PanelCoinsGameplay>();
  // Without a scene value, the panel's own video button.
  if (!buttonVideoGameplayClass && panelCoinsGameplayClass && panelCoinsGameplayClass->buttonVideoGameplay)
    buttonVideoGameplayClass =
        panelCoinsGameplayClass->buttonVideoGameplay->getComponent<DoubleCoinsButton>();
}

void ButtonCloseCoinsPanel::onPress() {
  // The press is dropped while VideoFinished() returns true; with no video button known, the panel
  // closes directly.
  if (buttonVideoGameplayClass && buttonVideoGameplayClass->VideoFinished()) return;
  if (panelCoinsGameplayClass) panelCoinsGameplayClass->ClosePanel(true);
}

void ButtonCloseCoinsPanel::describe(engine::Fields& f) {
  f.field("panelCoinsGameplay", panelCoinsGameplay);
  f.field("buttonVideoGameplayClass", buttonVideoGameplayClass);
  f.field("panelCoinsGameplayClass", panelCoinsGameplayClass);
}

}  // namespace game
