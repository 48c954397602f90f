/*
 * Leaves the menu for the play scene: a press that passes both checks starts the fade, and
 * FadeButton's update calls FadeComplete once the panel is black.
 */
#include "game/menu/ButtonStart.h"

#include "game/menu/ButtonColors.h"
#include "game/menu/Splash.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonStart)

void ButtonStart::describe(engine::Fields& f) {
  describeFade(f);
  ENGINE_FIELD(f, splashClass);
}

void ButtonStart::start() { FindPanelBlack(false); }

void ButtonStart::onPress() {
  // After the first press the alpha is 254/255, about 0.996, so this test turns later presses
  // away.
  if (OwnColor(&gameObject()).a != 1.0f) return;
  if (splashClass && splashClass->panelNewVersionVisible) return;
  // One step short of opaque: looks the same, and refuses every further press.
  PaintOwnColor(&gameObject(), engine::Color::rgba8(255, 255, 255, 254));
  BeginFade();
}

void ButtonStart::FadeComplete() {
  prefs().remove("VIDEOEGG");
  prefs().remove("ShowSplash");
  if (splashClass) splashClass->UpdateTimePlaying();
  world().loadScene("Gameplay");
}

}  // namespace game
