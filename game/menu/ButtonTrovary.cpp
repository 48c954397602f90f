#include "game/menu/ButtonTrovary.h"

#include "game/core/GameManager.h"
#include "game/menu/ButtonColors.h"
#include "game/menu/Splash.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonTrovary)

void ButtonTrovary::describe(engine::Fields& f) {
  FadeButton::describe(f);
  f.field("splashClass", splashClass);
}

void ButtonTrovary::awake() {
  FindPanelBlack(true);
  if (!splashClass && world().sceneName() == "Splash")
    if (auto* bg = find("Background")) splashClass = bg->getComponent<Splash>();
}

void ButtonTrovary::onPress() {
  if (OwnColor(&gameObject()).a != 1.0f || showPanelBlack) return;
  if (splashClass && splashClass->panelNewVersionVisible) return;
  BeginFade();
}

void ButtonTrovary::FadeComplete() {
  if (splashClass && world().sceneName() == "Splash") {
    if (auto* gm = GameManager::instance()) gm->showSplash = true;
    prefs().setFloat("TimeMusic", splashClass->HoraMusic());
    splashClass->UpdateTimePlaying();
  }
  world().loadScene("Trovary");
}

}  // namespace game
