/*
 * Shows, hides and fades one white sprite. ShowWithoutFade and ShowWithFade both go through
 * TurnActive, which handles activation and position. The tick works while `showWithFade` is set:
 * it lowers the alpha and deactivates the object at zero.
 */
#include "game/menu/PanelWhite.h"

#include "game/menu/ButtonColors.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(PanelWhite)

void PanelWhite::describe(engine::Fields& f) {
  ENGINE_FIELD(f, colorPanelWhite);
  ENGINE_FIELD(f, showWithFade);
  ENGINE_FIELD(f, showWithoutFade);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, sortingOrder);
  ENGINE_FIELD(f, sortingLayerName);
}

void PanelWhite::awake() {
  PaintOwnColor(&gameObject(), kButtonWhite);
  colorPanelWhite = kButtonWhite;
}

void PanelWhite::start() {
  hadStart_ = true;
  // A backdrop nobody has asked for by now hides itself until TurnActive wakes it.
  if (!shownBeforeStart_) gameObject().setActive(false);
}

void PanelWhite::TurnActive(bool value) {
  if (!value) {
    gameObject().setActive(false);
    return;
  }
  if (!hadStart_) shownBeforeStart_ = true;
  if (!gameObject().activeSelf()) gameObject().setActive(true);
  transform().setPosition(0, 0, 0);
}

void PanelWhite::ShowWithoutFade(bool value) {
  showWithoutFade = value;
  TurnActive(value);
  if (auto* sr = renderer()) {
    sr->sortingOrder = sortingOrder;
    // An alpha of 150 out of 255 is about 0.59. It goes straight to the sprite; `colorPanelWhite`,
    // which the fade counts down, keeps its own value.
    sr->color = engine::Color::rgba8(255, 255, 255, 150);
  }
}

void PanelWhite::ShowWithFade(bool value) {
  showWithFade = value;
  TurnActive(value);
}

void PanelWhite::SortingLayerName(const std::string& name) {
  sortingLayerName = name;
  // An empty name is stored but leaves the sprite on its present layer.
  if (name.empty()) return;
  if (auto* sr = renderer()) sr->sortingLayer = name;
}

void PanelWhite::fixedUpdate() {
  if (!showWithFade) return;
  colorPanelWhite.a -= velocity;
  PaintOwnColor(&gameObject(), colorPanelWhite);
  if (colorPanelWhite.a <= 0.0f) {
    showWithFade = false;
    gameObject().setActive(false);
  }
}

}  // namespace game
