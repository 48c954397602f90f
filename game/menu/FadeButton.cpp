#include "game/menu/FadeButton.h"

#include "game/menu/ButtonColors.h"
#include "platform/engine/Lookup.h"

namespace game {

void FadeButton::describe(engine::Fields& f) {
  f.field("panelBlack", panelBlack);
  f.field("showPanelBlack", showPanelBlack);
  f.field("som", som);
}

void FadeButton::FindPanelBlack(bool hide) {
  panelBlack = find("PanelBlack");
  if (!som) som = getComponent<engine::AudioSource>();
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

void FadeButton::update() {
  if (!showPanelBlack) return;
  auto* sr = engine::componentOf<engine::SpriteRenderer>(panelBlack);
  float a = sr ? sr->color.a + kFadeStep : 2.0f;  // no panel to darken: leave at once
  if (a > 1.0f) {
    if (sr) sr->color.a = 1.0f;
    showPanelBlack = false;
    FadeComplete();
    return;
  }
  sr->color.a = a;
}

}  // namespace game
