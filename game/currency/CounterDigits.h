#pragma once
// Small steps shared by the coin and gem counters.
#include <string>

#include "game/stage/StageNumbers.h"
#include "platform/engine/World.h"

namespace game::counter {

inline StageNumbers* digitsOf(engine::GameObject* o) { return o ? o->getComponent<StageNumbers>() : nullptr; }

inline void show(StageNumbers* digit, int value) {
  if (digit) digit->numeroEscolhido = value;
}

inline void putOnLayer(engine::GameObject* o, const std::string& layer) {
  if (!o) return;
  if (auto* sr = o->getComponent<engine::SpriteRenderer>()) sr->sortingLayer = layer;
}

inline std::string layerOf(engine::GameObject* o) {
  auto* sr = o ? o->getComponent<engine::SpriteRenderer>() : nullptr;
  return sr ? sr->sortingLayer : std::string("Default");
}

}  // namespace game::counter
