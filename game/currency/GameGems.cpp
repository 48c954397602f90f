#include "game/currency/GameGems.h"

#include "game/currency/CounterDigits.h"
#include "game/effects/Shake.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(GameGems)

using counter::charDigit;
using counter::digitsOf;
using counter::layerOf;
using counter::putOnLayer;
using counter::show;

void GameGems::awake() {
  if (!versionWithGems) return;
  gemNumber1 = find("GemNumber1");
  gemNumber2 = find("GemNumber2");
  gemNumber3 = find("GemNumber3");
  gemNumber4 = find("GemNumber4");
  gemNumbers1Class = digitsOf(gemNumber1);
  gemNumbers2Class = digitsOf(gemNumber2);
  gemNumbers3Class = digitsOf(gemNumber3);
  gemNumbers4Class = digitsOf(gemNumber4);
  RefreshGemsCounter();
  shakeClass = getComponent<Shake>();
  layerGameGemDefault = layerOf(&gameObject());
  layerGemDefault = layerOf(gemNumber1);
}

void GameGems::RefreshGemsCounter() { RefreshGemsCounter(prefs().getInt("TOTALGEMS", 0)); }

void GameGems::RefreshGemsCounter(int value) {
  qtdeGemsTotal = value;
  std::string text = std::to_string(value);
  show(gemNumbers1Class, charDigit(text, 1));
  show(gemNumbers2Class, value > 9 ? charDigit(text, 2) : 0);
  show(gemNumbers3Class, value >= 100 ? charDigit(text, 3) : 0);
  show(gemNumbers4Class, value >= 1000 ? charDigit(text, 4) : 0);
}

void GameGems::ShakeObject() {
  if (shakeClass) shakeClass->active = true;
}

void GameGems::SetGameGemsLayer(const std::string& layerGameGem, const std::string& layerNumber) {
  putOnLayer(&gameObject(), layerGameGem.empty() ? layerGameGemDefault : layerGameGem);
  const std::string& digits = layerNumber.empty() ? layerGemDefault : layerNumber;
  for (auto* o : {gemNumber1, gemNumber2, gemNumber3, gemNumber4}) putOnLayer(o, digits);
}

void GameGems::describe(engine::Fields& f) {
  f.field("gemNumber1", gemNumber1);
  f.field("gemNumber2", gemNumber2);
  f.field("gemNumber3", gemNumber3);
  f.field("gemNumber4", gemNumber4);
  f.field("gemNumbers1Class", gemNumbers1Class);
  f.field("gemNumbers2Class", gemNumbers2Class);
  f.field("gemNumbers3Class", gemNumbers3Class);
  f.field("gemNumbers4Class", gemNumbers4Class);
  f.field("qtdeGemsTotal", qtdeGemsTotal);
  f.field("versionWithGems", versionWithGems);
  f.field("shakeClass", shakeClass);
  f.field("layerGameGemDefault", layerGameGemDefault);
  f.field("layerGemDefault", layerGemDefault);
}

}  // namespace game
