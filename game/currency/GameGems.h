#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

class StageNumbers;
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

  engine::GameObject* gemNumber1 = nullptr;
  engine::GameObject* gemNumber2 = nullptr;
  engine::GameObject* gemNumber3 = nullptr;
  engine::GameObject* gemNumber4 = nullptr;
  StageNumbers* gemNumbers1Class = nullptr;
  StageNumbers* gemNumbers2Class = nullptr;
  StageNumbers* gemNumbers3Class = nullptr;
  StageNumbers* gemNumbers4Class = nullptr;
  int qtdeGemsTotal = 0;
  bool versionWithGems = true;
  Shake* shakeClass = nullptr;
  std::string layerGameGemDefault;
  std::string layerGemDefault;
};

}  // namespace game
