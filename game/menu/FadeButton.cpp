/*
 * Runs the fade shared by the scene-changing buttons. A press that passes its guards reaches
 * BeginFade, which sets showPanelBlack; update then raises the panel's alpha and, once it passes
 * 1, calls FadeComplete, the step that derived buttons replace. A derived class with its own awake
 * has to call FindPanelBlack itself, there or in start, to get its panel and sound.
 */
#include "game/menu/FadeButton.h"

#include "game/core/GameManager.h"
#include "game/menu/ButtonColors.h"
#include "game/menu/Splash.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(FadeButton)

void FadeButton::describeFade(engine::Fields& f) {
  ENGINE_FIELD(f, panelBlack);
  ENGINE_FIELD(f, showPanelBlack);
  ENGINE_FIELD(f, som);
}

void FadeButton::describe(engine::Fields& f) {
  describeFade(f);
  ENGINE_FIELD(f, nameNextScene);
  ENGINE_FIELD(f, onlyWhenOpaque);
  ENGINE_FIELD(f, blockedByNewVersion);
  ENGINE_FIELD(f, addMenuTime);
  ENGINE_FIELD(f, splashClass);
}

void FadeButton::awake() {
  FindPanelBlack(true);
  // Unless linked in the scene, splashClass stays null away from the menu, which switches off the
  // new-version guard and the bookkeeping in FadeComplete.
  if (!splashClass && world().sceneName() == "Splash")
    splashClass = engine::componentOf<Splash>(find("Background"));
}

void FadeButton::onPress() {
  // A running fade refuses a second press, whatever the button looks like.
  if (showPanelBlack) return;
  if (onlyWhenOpaque && OwnColor(&gameObject()).a != 1.0f) return;
  if (blockedByNewVersion && splashClass && splashClass->panelNewVersionVisible) return;
  BeginFade();
}

void FadeButton::FadeComplete() {
  if (splashClass && world().sceneName() == "Splash") {
    if (auto* gm = GameManager::instance()) gm->showSplash = true;
    prefs().setFloat("TimeMusic", splashClass->HoraMusic());
    if (addMenuTime) splashClass->UpdateTimePlaying();
  }
  world().loadScene(nameNextScene);
}

void FadeButton::FindPanelBlack(bool hide) {
  panelBlack = find("PanelBlack");
  if (!som) som = getComponent<engine::AudioSource>();
  // The tint stays white; update raises only the alpha.
  if (hide) PaintOwnColor(panelBlack, engine::Color::rgba8(255, 255, 255, 0));
}

void FadeButton::BeginFade() {
  PlayIfPresent(som);
  if (panelBlack) {
    if (!panelBlack->activeSelf()) panelBlack->setActive(true);
    panelBlack->transform.setPosition(0, 0, 0);
  }
  showPanelBlack = true;
}

void FadeButton::PressTurningGrey() {
  // Grey has a red of 70/255, about 0.27, so a button already pressed fails this test until it is
  // painted white again.
  if (OwnColor(&gameObject()).r != 1.0f || showPanelBlack) return;
  PaintOwnColor(&gameObject(), kButtonGrey);
  BeginFade();
}

void FadeButton::update() {
  if (!showPanelBlack) return;
  auto* sr = engine::componentOf<engine::SpriteRenderer>(panelBlack);
  // From alpha 0, 33 steps of 0.03 give 0.99 and the 34th ends the fade; the length is counted in
  // frames, not seconds.
  float a = sr ? sr->color.a + kFadeStep : 2.0f;  // no panel to darken: leave at once
  if (!sr || a > 1.0f) {
    if (sr) sr->color.a = 1.0f;
    // Cleared before FadeComplete, so that a further update does not leave a second time.
    showPanelBlack = false;
    FadeComplete();
    return;
  }
  sr->color.a = a;
}

}  // namespace game
