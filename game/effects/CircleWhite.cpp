/*
 * Shows a white sprite at a set position, either fading out or held at a steady strength.
 * ShowWithFade refills the colour, and fixedUpdate then thins it until the object switches itself
 * off. ShowWithoutFade starts no fade of its own, so a caller has to end it.
 */
#include "game/effects/CircleWhite.h"

#include <cmath>

#include "game/core/PlayerSettings.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(CircleWhite)

void CircleWhite::awake() { ResetColor(); }

void CircleWhite::start() { gameObject().setActive(false); }

void CircleWhite::TurnActive(bool value) {
  if (!value) {
    gameObject().setActive(false);
    return;
  }
  gameObject().setActive(true);
  transform().setPosition(posX, posY, 0);
}

void CircleWhite::ResetColor() {
  // Reduced motion: a third of the flash.
  int a = static_cast<int>(std::lround(ReducedMotion() ? alpha / 3 : alpha));
  // `alpha` is on the 0 to 255 scale and is clamped to it. A value of 150 gives 50 under reduced
  // motion.
  a = a < 0 ? 0 : (a > 255 ? 255 : a);
  engine::Color c = engine::Color::rgba8(255, 255, 255, a);
  if (auto* sr = renderer()) sr->color = c;
  // The fade works on this copy, so refilling it is what restarts a fade from full strength.
  colorPanelWhite = c;
}

void CircleWhite::ShowWithFade(bool value) {
  showWithFade = value;
  TurnActive(value);
  ResetColor();
}

void CircleWhite::ShowWithoutFade(bool value) {
  showWithoutFade = value;
  TurnActive(value);
  if (auto* sr = renderer()) {
    sr->sortingOrder = sortingOrder;
    sr->color = engine::Color::rgba8(255, 255, 255, 150);
  }
}

void CircleWhite::SortingLayerName(const std::string& value) {
  sortingLayerName = value;
  // An empty name is stored but leaves the renderer on its present layer.
  if (value.empty()) return;
  if (auto* sr = renderer()) sr->sortingLayer = value;
}

void CircleWhite::fixedUpdate() {
  if (!showWithFade) return;
  // `velocity` is on the colour's 0 to 1 scale, unlike `alpha`: 0.02 a step clears a full 255 in
  // about 50 steps.
  colorPanelWhite.a -= velocity;
  if (auto* sr = renderer()) sr->color = colorPanelWhite;
  if (colorPanelWhite.a <= 0) {
    showWithFade = false;
    TurnActive(false);
  }
}

void CircleWhite::describe(engine::Fields& f) {
  ENGINE_FIELD(f, colorPanelWhite);
  ENGINE_FIELD(f, showWithFade);
  ENGINE_FIELD(f, showWithoutFade);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, posX);
  ENGINE_FIELD(f, posY);
  ENGINE_FIELD(f, alpha);
  ENGINE_FIELD(f, sortingOrder);
  ENGINE_FIELD(f, sortingLayerName);
}

}  // namespace game
