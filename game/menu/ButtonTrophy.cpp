#include "game/menu/ButtonTrophy.h"

#include "game/core/GameManager.h"
#include "game/menu/Splash.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonTrophy)

void ButtonTrophy::describe(engine::Fields& f) {
  FadeButton::describe(f);
  f.field("splashClass", splashClass);
}

void ButtonTrophy::awake() {
  FindPanelBlack(true);
  if (!splashClass)
    if (auto* bg = find("Background")) splashClass = bg->getComponent<Splash>();
}

void ButtonTrophy::onPress() {
  // No look of its own to refuse a second press with, so its running fade does.
  if (showPanelBlack) return;
  BeginFade();
}

void ButtonTrophy::FadeComplete() {
  if (splashClass && world().sceneName() == "Splash") {
    if (auto* gm = GameManager::instance()) gm->showSplash = true;
    prefs().setFloat("TimeMusic", splashClass->HoraMusic());
  }
  world().loadScene("Videos");
}

}  // namespace game
