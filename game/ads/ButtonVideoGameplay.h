#pragma once
#include "game/currency/DoubleCoinsButton.h"
#include "platform/engine/World.h"

namespace game {

class PanelCoinsGameplay;

// The coins panel's video button ("ButtonPlayAd"): shows the stage's coins and, for a watched
// video, pays them a second time from its own coin icon. It pays at most once per panel.
class ButtonVideoGameplay : public DoubleCoinsButton {
 public:
  static constexpr float kPressInterval = 3.0f;
  static constexpr float kCheckInterval = 1.0f;
  static constexpr int kMaxCoins = 999;

  void start() override;
  void fixedUpdate() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  void SetCoinNumbers(int value, int qtdGems, engine::GameObject* num1, engine::GameObject* num2,
                      engine::GameObject* num3) override;
  // True while this button's video is asked for, on screen, or being paid.
  bool VideoFinished() const override;
  void RewardPlayer();
  // Follows whether a video is ready, once a second, until the player has asked for one.
  engine::Routine CheckVideo();

  bool showVideo = false;
  bool videoFinished = false;
  bool rewarded = false;
  int qtdCoins = 0;
  int qtdGems = 0;
  // Never pressed yet: the first press is accepted however early it comes.
  float hourClicked = -kPressInterval;
  engine::GameObject* btClose = nullptr;
  engine::GameObject* textCoins = nullptr;
  engine::GameObject* plus = nullptr;
  engine::GameObject* iconPlayVideo = nullptr;
  engine::GameObject* labelPlayVideo = nullptr;
  engine::GameObject* textGems = nullptr;
  engine::GameObject* numDoubleGems = nullptr;
  engine::GameObject* coinDouble = nullptr;
  engine::GameObject* gemDouble = nullptr;
  engine::GameObject* interrogation = nullptr;
  PanelCoinsGameplay* panelCoinsGameplayClass = nullptr;

 private:
  void PaintAll(engine::Color color);
};

}  // namespace game
