/*
 * Fades a full-screen sprite by one alpha step per fixed tick. `showPanelBlack` keeps the fade
 * running and `finalize` picks its direction; reaching either end clears `showPanelBlack`, so the
 * tick idles until the next call. `nameNextScene` is read when the darkening fade ends, so it must
 * be set by then.
 */
#include "game/menu/PanelBlack.h"

#include "game/menu/ButtonColors.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(PanelBlack)

void PanelBlack::describe(engine::Fields& f) {
  ENGINE_FIELD(f, colorPanelBlack);
  ENGINE_FIELD(f, showPanelBlack);
  ENGINE_FIELD(f, finalize);
  ENGINE_FIELD(f, velocityFade);
  ENGINE_FIELD(f, buttonBack);
  ENGINE_FIELD(f, nameNextScene);
  ENGINE_FIELD(f, showAds);
}

void PanelBlack::awake() {
  // White tint shows the black sprite as it is.
  PaintOwnColor(&gameObject(), kButtonWhite);
  colorPanelBlack = OwnColor(&gameObject());
  buttonBack = find("ButtonBack");
}

void PanelBlack::start() {
  auto* sr = renderer();
  if (sr && sr->color.a == 0.0f) sr->color.a = 1.0f;
}

void PanelBlack::ShowPanelBlack(bool value) {
  showPanelBlack = value;
  if (!value) return;
  if (!gameObject().activeSelf()) gameObject().setActive(true);
  transform().setPosition(0, 0, 0);
}

void PanelBlack::Finalize(bool value) {
  finalize = value;
  if (value) ShowPanelBlack(true);
}

void PanelBlack::fixedUpdate() {
  if (!showPanelBlack) return;
  auto* sr = renderer();
  if (!sr) {
    showPanelBlack = false;
    return;
  }
  float a = sr->color.a;
  if (!finalize) {
    // A clearing fade that finds the panel already clear starts from black.
    a = (a == 0.0f ? 1.0f : a) - velocityFade;
    // With the default step of 0.03 a fade from 1 needs 34 ticks: 33 steps leave about 0.01 and
    // the next falls below zero.
    if (a < 0.0f) {
      showPanelBlack = false;
      transform().setPosition(kParkedX, 0, 0);
      PaintOwnColor(buttonBack, kButtonWhite);
      a = 0.0f;
    }
  } else {
    a += velocityFade;
    if (a > 1.0f) {
      showPanelBlack = false;
      // An unknown scene name is logged and the panel stays up, fully black.
      if (world().sceneExists(nameNextScene))
        world().loadScene(nameNextScene);
      else
        log("PanelBlack: no scene named \"" + nameNextScene + "\" to load");
      a = 1.0f;
    }
  }
  sr->color.a = a;
}

}  // namespace game
