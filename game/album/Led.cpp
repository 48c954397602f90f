/*
 * Drives the blink from the fixed step, with two time stamps as its state: the one that isn't zero
 * tells which phase is running and since when.
 */
#include "game/album/Led.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Led)

void Led::awake() { spRenderer = getComponent<engine::SpriteRenderer>(); }

void Led::fixedUpdate() {
  if (!spRenderer) return;
  const float now = static_cast<float>(time());
  if (!piscar) {
    if (spRenderer->sortingLayer != "Default") spRenderer->sortingLayer = "Default";
    return;
  }
  // No stamp is set yet, so the light starts lit. With tempoLed 0.4, lit at 10.0 means "Default"
  // from about 10.4 and lit again from about 10.8.
  if (horaAceso == 0 && horaApagado == 0) {
    spRenderer->sortingLayer = nameLayer;
    horaAceso = now;
  } else if (horaApagado == 0 && now - horaAceso >= tempoLed) {
    spRenderer->sortingLayer = "Default";
    horaAceso = 0;
    horaApagado = now;
  } else if (horaApagado > 0 && now - horaApagado >= tempoLed) {
    spRenderer->sortingLayer = nameLayer;
    horaApagado = 0;
    horaAceso = now;
  }
}

void Led::describe(engine::Fields& f) {
  ENGINE_FIELD(f, piscar);
  ENGINE_FIELD(f, horaAceso);
  ENGINE_FIELD(f, horaApagado);
  ENGINE_FIELD(f, tempoLed);
  ENGINE_FIELD(f, nameLayer);
}

}  // namespace game
