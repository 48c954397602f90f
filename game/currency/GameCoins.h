#pragma once
#include <string>

#include "game/stage/DigitCounter.h"
#include "platform/engine/World.h"

namespace game {

class StageNumbers;
class Shake;

// The coin counter "GameCoins": four digits (a fifth above 9999) of the stored "TOTALCOINS",
// and the bursts of flying coins and gems.
class GameCoins : public engine::Component {
 public:
  void awake() override;
  void describe(engine::Fields& f) override;

  void RefreshCoinsCounter();
  void RefreshCoinsCounter(int value);
  void ShakeObject();
  // "" stands for the layer read at creation.
  void SetGameCoinsLayer(const std::string& layerGameCoin, const std::string& layerNumber);

  // The bursts; each returns a routine that the caller starts on a component of its choice.
  engine::Routine CreateCoins(int qtdeCoins, engine::GameObject* origin, engine::GameObject* destination,
                              bool increase);
  engine::Routine CreateCoins(int qtdeCoins, engine::GameObject* origin, engine::GameObject* destination,
                              bool increase, int qtdGems);
  engine::Routine CreateCoins(int qtdeCoins, engine::GameObject* origin, engine::GameObject* destination,
                              bool increase, int qtdGems, engine::GameObject* originGem);

  DigitCounter coinNumbers;  // "CoinNumber1" to "CoinNumber4"
  engine::GameObject* coinNumber5 = nullptr;
  StageNumbers* coinNumbers5Class = nullptr;
  int qtdeCoinsTotal = 0;
  bool versionWithCoins = true;
  Shake* shakeClass = nullptr;
  std::string layerGameCoinDefault;
  std::string layerCoinDefault;
  engine::GameObject* panelCoins = nullptr;
};

}  // namespace game
