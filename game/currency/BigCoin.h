#pragma once
// game/currency: coins and gems: the counters, the flying coins, the double-coins panel.
#include <string>

#include "platform/engine/World.h"

namespace game {

// The big coin (object "BigCoin") or gem icon of a counter; it pulses when a flying
// coin or gem arrives. The pulse state lives in the game manager.
class BigCoin : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  void SetGemImage();
  void SetCoinImage();

  float sizeDefault = 0;
  float velocity = 0.008f;
  float sizeMax = 1.1f;
  float sizeMaxGem = 0.6f;
  engine::SpriteRenderer* spRenderer = nullptr;
  std::string gemImage;
  std::string coinImage;
};

}  // namespace game
