/*
 * Finds a row of digit objects by name and writes a number into them, one decimal place each, with
 * -1 for a digit that shows nothing.
 */
#include "game/stage/DigitCounter.h"

#include "game/stage/StageNumbers.h"
#include "platform/engine/Lookup.h"

namespace game {

void ShowNumber(std::span<StageNumbers* const> digits, long long value, DigitPad pad) {
  long long place = 1;
  // The place grows in the loop header, so a missing digit that is skipped does not shift the
  // later ones. For 42 on four digits, places 1 and 10 are reached, while 100 and 1000 get 0 or -1
  // by the pad. The value 0 still shows its units.
  for (size_t k = 0; k < digits.size(); ++k, place *= 10) {
    if (!digits[k]) continue;
    // The units always show; a higher place only once the number reaches it.
    if (k == 0 || value >= place)
      digits[k]->numeroEscolhido = DigitOf(value, static_cast<int>(k) + 1);
    else
      digits[k]->numeroEscolhido = pad == DigitPad::zero ? 0 : -1;
  }
}

void DigitCounter::Find(const engine::Component& owner, const std::string& name) {
  for (size_t k = 0; k < objects.size(); ++k) {
    objects[k] = owner.find(name + std::to_string(k + 1));
    digits[k] = engine::componentOf<StageNumbers>(objects[k]);
  }
}

void DigitCounter::describe(engine::Fields& f, const std::string& objectField,
                            const std::string& digitField) {
  for (size_t k = 0; k < objects.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    f.field((objectField + n).c_str(), objects[k]);
    f.field((digitField + n + "Class").c_str(), digits[k]);
  }
}

void DigitCounter::Clear() const {
  for (auto* d : digits)
    if (d) d->numeroEscolhido = -1;
}

}  // namespace game
