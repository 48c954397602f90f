#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// One digit of a number drawn with digit pictures; -1 shows nothing.
class StageNumbers : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  // Shows the picture of `numeroEscolhido` when it changed since the last tick.
  void ApplyDigit();

  std::string numero0, numero1, numero2, numero3, numero4, numero5, numero6, numero7, numero8, numero9;
  int numeroEscolhido = 0;
  int numeroOld = -1;
  engine::SpriteRenderer* spRenderer = nullptr;
};

// Digit k (1 for the units) of `n` written in decimal; -1 where it has fewer digits.
int DigitOf(long long n, int k);
// How many characters `n` takes in decimal (the minus sign included).
int DigitCount(long long n);

}  // namespace game
