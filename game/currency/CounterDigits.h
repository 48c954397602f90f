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

// The character `k` places from the end of `text` (1 for the last) as a digit; 0 for a sign.
inline int charDigit(const std::string& text, size_t k) {
  char c = text[text.size() - k];
  return c >= '0' && c <= '9' ? c - '0' : 0;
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
