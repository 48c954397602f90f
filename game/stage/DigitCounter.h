#pragma once
#include <array>
#include <span>
#include <string>

#include "platform/engine/World.h"

namespace game {

class StageNumbers;

// What a digit place above the number's length shows: a 0, or nothing.
enum class DigitPad { zero, blank };

// Shows `value` on `digits`, units first; a missing digit object is skipped.
void ShowNumber(std::span<StageNumbers* const> digits, long long value, DigitPad pad);

// A four-digit counter: the digit objects "<Name>1" to "<Name>4" (units first) and their
// `StageNumbers`, described as the scene files name them.
struct DigitCounter {
  std::array<engine::GameObject*, 4> objects{};
  std::array<StageNumbers*, 4> digits{};

  // Finds the objects by name in the owner's world, and their digits.
  void Find(const engine::Component& owner, const std::string& name);
  // Fields "<objectField>1".."<objectField>4" and "<digitField>1Class".."<digitField>4Class".
  void describe(engine::Fields& f, const std::string& objectField, const std::string& digitField);
  void Show(long long value, DigitPad pad) const { ShowNumber(digits, value, pad); }
  // Every digit shows nothing.
  void Clear() const;
};

}  // namespace game
