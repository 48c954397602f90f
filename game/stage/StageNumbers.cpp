/*
 * Draws single digits by swapping sprites: each tick compares the wanted digit with the one last
 * handled and touches the renderer only on a difference, while two free functions cut a number
 * into digits.
 */
#include "game/stage/StageNumbers.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(StageNumbers)

int DigitOf(long long n, int k) {
  // Works on the decimal text, counted from its end: for 507, k = 1 gives 7 and k = 4 gives -1.
  // For -42, k = 3 lands on the minus sign and also gives -1.
  std::string text = std::to_string(n);
  if (k < 1 || k > static_cast<int>(text.size())) return -1;
  char c = text[text.size() - static_cast<size_t>(k)];
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

int DigitCount(long long n) { return static_cast<int>(std::to_string(n).size()); }

void StageNumbers::awake() { spRenderer = getComponent<engine::SpriteRenderer>(); }

void StageNumbers::fixedUpdate() { ApplyDigit(); }

void StageNumbers::ApplyDigit() {
  if (numeroEscolhido == numeroOld) return;
  const std::string* pictures[] = {&numero0, &numero1, &numero2, &numero3, &numero4,
                                   &numero5, &numero6, &numero7, &numero8, &numero9};
  if (spRenderer) {
    if (numeroEscolhido >= 0 && numeroEscolhido <= 9)
      spRenderer->setSprite(*pictures[numeroEscolhido]);
    else if (numeroEscolhido == -1)
      spRenderer->setSprite(std::string());
  }
  // Recorded even for a value outside -1 to 9, which leaves the current picture in place.
  numeroOld = numeroEscolhido;
}

void StageNumbers::describe(engine::Fields& f) {
  ENGINE_FIELD(f, numero0);
  ENGINE_FIELD(f, numero1);
  ENGINE_FIELD(f, numero2);
  ENGINE_FIELD(f, numero3);
  ENGINE_FIELD(f, numero4);
  ENGINE_FIELD(f, numero5);
  ENGINE_FIELD(f, numero6);
  ENGINE_FIELD(f, numero7);
  ENGINE_FIELD(f, numero8);
  ENGINE_FIELD(f, numero9);
  ENGINE_FIELD(f, numeroEscolhido);
  ENGINE_FIELD(f, numeroOld);
}

}  // namespace game
