/*
 * Small null-tolerant helpers that write a digit's number and read or set a sorting layer.
 * GameCoins and GameGems save layerOf() results once and later restore them through putOnLayer().
 */
#pragma once
// Small steps shared by the coin and gem counters.
#include <string>

#include "game/stage/StageNumbers.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/World.h"

namespace game::counter {

inline void show(StageNumbers* digit, int value) {
  if (digit) digit->numeroEscolhido = value;
}

inline void putOnLayer(engine::GameObject* o, const std::string& layer) {
  if (auto* sr = engine::componentOf<engine::SpriteRenderer>(o)) sr->sortingLayer = layer;
}

// An object without a sprite renderer reports "Default".
inline std::string layerOf(engine::GameObject* o) {
  auto* sr = engine::componentOf<engine::SpriteRenderer>(o);
  return sr ? sr->sortingLayer : std::string("Default");
}

}  // namespace game::counter
