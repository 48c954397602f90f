#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// The light behind an opened album creature: blinks by hopping between its own layer and "Default".
class Led : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  bool piscar = false;
  engine::SpriteRenderer* spRenderer = nullptr;
  float horaAceso = 0;
  float horaApagado = 0;
  float tempoLed = 0.4f;
  std::string nameLayer = "ItemsTrovary";
};

}  // namespace game
