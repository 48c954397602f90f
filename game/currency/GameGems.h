#pragma once
#include <string>

#include "game/stage/DigitCounter.h"
#include "platform/engine/World.h"

namespace game {

class Shake;

// The gem counter "GameGems": four digits of the stored "TOTALGEMS".
class GameGems : public engine::Component {
 public:
  void awake() override;
  void describe(engine::Fields& f) override;

  void RefreshGemsCounter();
  void RefreshGemsCounter(int value);
  void ShakeObject();
  // "" stands for the layer read at creation.
  void SetGameGemsLayer(const std::string& layerGameGem, const std::string& layerNumber);

  DigitCounter gemNumbers;  // "GemNumber1" to "GemNumber4"
  int qtdeGemsTotal = 0;
  bool versionWithGems = true;
  Shake* shakeClass = nullptr;
  std::string layerGameGemDefault;
  std::string layerGemDefault;
};

}  // namespace game
