/*
 * Assembles scene text from JSON fragments and supplies a video button that keeps a record of its
 * calls. Tests can leave out the gem counter, the gem icon or both, and can append objects of
 * their own. The parts are found by object name, so the names here have to match those used in the
 * tests. Several numbers, such as the icon scales, are expected values there as well.
 */
#pragma once
// A play-scene corner for the coin tests: the game manager, the two counters with their
// digits and icons, the shared particle effects, and an origin to fly from.
#include <string>
#include <vector>

#include "game/core/GameManager.h"
#include "game/currency/DoubleCoinsButton.h"
#include "support/SmallWorld.h"

namespace currency_test {

// The UI layer given here is the one the layer test expects the digits to return to. to_string
// writes 1.5 as 1.500000, which is still a valid JSON number.
inline std::string digitObject(const std::string& name, float x) {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
         R"(, 5, 0], "components": [{"type": "SpriteRenderer", "settings": {"sortingLayer": "UI"}},
            {"type": "StageNumbers"}]})";
}

// The extra text is pasted in just before the closing bracket, so added objects must start with a
// comma. Digit 1 sits furthest right, at 1.5, and each higher digit 0.3 further left, which makes
// it the units place. BigCoin lies above Origin, at 5 against -1, so payouts fly upwards.
inline std::string coinScene(const std::string& extra = "", bool withGems = true, bool withBigGem = true) {
  std::string s = R"([
    {"name": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "PanelCoins", "children": [
      {"name": "GameCoins", "components": [{"type": "SpriteRenderer", "settings": {"sortingLayer": "Panel"}},
        {"type": "Shake", "settings": {"active": false}},
        {"type": "AudioSource"}, {"type": "AudioSource"}, {"type": "AudioSource"}, {"type": "AudioSource"},
        {"type": "GameCoins", "settings": {"coinNumber5": "CoinNumber5", "panelCoins": "PanelCoins"}}]},
      )" + digitObject("CoinNumber1", 1.5f) +
                  "," + digitObject("CoinNumber2", 1.2f) + "," + digitObject("CoinNumber3", 0.9f) + "," +
                  digitObject("CoinNumber4", 0.6f) + "," + digitObject("CoinNumber5", 0.3f) + R"(]},
    {"name": "BigCoin", "position": [2, 5, 0], "scale": [0.88, 0.88, 1],
     "components": [{"type": "SpriteRenderer", "settings": {"sprite": "Sprites/Coins/Coin"}},
                    {"type": "BigCoin", "settings": {"coinImage": "Sprites/Coins/Coin", "gemImage": "Sprites/Coins/Gem"}}]},
    {"name": "Origin", "position": [0, -1, 0]},
    {"name": "ParticlesCoinsIni", "components": [{"type": "ParticleSystem"}]},
    {"name": "ParticlesCoinsEnd", "components": [{"type": "ParticleSystem"}]},
    {"name": "ParticlesGemsIni", "components": [{"type": "ParticleSystem"}]},
    {"name": "ParticlesGemsEnd", "components": [{"type": "ParticleSystem"}]})";
  // The gem counter and the gem icon are separate choices, because a gem can be counted without
  // either being present.
  if (withGems)
    s += R"(,
    {"name": "GameGems", "components": [{"type": "SpriteRenderer", "settings": {"sortingLayer": "Panel"}},
      {"type": "Shake", "settings": {"active": false}}, {"type": "GameGems"}]},
    )" + digitObject("GemNumber1", 1.5f) +
         "," + digitObject("GemNumber2", 1.2f) + "," + digitObject("GemNumber3", 0.9f) + "," +
         digitObject("GemNumber4", 0.6f);
  if (withBigGem)
    s += R"(,
    {"name": "BigGem", "position": [-2, 5, 0], "scale": [0.44, 0.44, 1],
     "components": [{"type": "SpriteRenderer"}, {"type": "BigCoin"}]})";
  return s + extra + "]";
}

// Stands in for the double-coins video button: records the amounts it is given.
class FakeVideoButton : public game::DoubleCoinsButton {
 public:
  // The object pointers are kept just as they were passed and are not owned, so compare them while
  // the scene is still loaded.
  struct Call {
    int coins, gems;
    engine::GameObject *n1, *n2, *n3;
  };
  // Nothing but recording happens here, so the order of calls can be compared with the order of
  // departures.
  void SetCoinNumbers(int value, int qtdGems, engine::GameObject* num1, engine::GameObject* num2,
                      engine::GameObject* num3) override {
    calls.push_back({value, qtdGems, num1, num2, num3});
  }
  bool VideoFinished() const override { return videoFinished; }
  // The answer given by VideoFinished; it stays false until a test changes it.
  bool videoFinished = false;
  std::vector<Call> calls;
};

}  // namespace currency_test
