/*
 * Shows a gem total on the digit objects and lets callers shake the counter or move it to another
 * layer. Waking finds the digits, draws the stored total, then records the current layers, which
 * serve as defaults whenever SetGameGemsLayer gets an empty name.
 */
#include "game/currency/GameGems.h"

#include "game/currency/CounterDigits.h"
#include "game/effects/Shake.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(GameGems)

using counter::layerOf;
using counter::putOnLayer;

void GameGems::awake() {
  // With versionWithGems off, the digits, the shake component and the default layers are not
  // looked up.
  if (!versionWithGems) return;
  gemNumbers.Find(*this, "GemNumber");
  RefreshGemsCounter();
  shakeClass = getComponent<Shake>();
  layerGameGemDefault = layerOf(&gameObject());
  // The first digit's layer stands for the whole row, so falling back to it puts every digit on
  // that one layer.
  layerGemDefault = layerOf(gemNumbers.objects[0]);
}

void GameGems::RefreshGemsCounter() { RefreshGemsCounter(prefs().getInt("TOTALGEMS", 0)); }

void GameGems::RefreshGemsCounter(int value) {
  qtdeGemsTotal = value;
  gemNumbers.Show(value, DigitPad::zero);
}

void GameGems::ShakeObject() {
  if (shakeClass) shakeClass->active = true;
}

void GameGems::SetGameGemsLayer(const std::string& layerGameGem, const std::string& layerNumber) {
  putOnLayer(&gameObject(), layerGameGem.empty() ? layerGameGemDefault : layerGameGem);
  const std::string& digits = layerNumber.empty() ? layerGemDefault : layerNumber;
  for (auto* o : gemNumbers.objects) putOnLayer(o, digits);
}

void GameGems::describe(engine::Fields& f) {
  gemNumbers.describe(f, "gemNumber", "gemNumbers");
  ENGINE_FIELD(f, qtdeGemsTotal);
  ENGINE_FIELD(f, versionWithGems);
  ENGINE_FIELD(f, shakeClass);
  ENGINE_FIELD(f, layerGameGemDefault);
  ENGINE_FIELD(f, layerGemDefault);
}

}  // namespace game
