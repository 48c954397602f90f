#pragma once
#include "platform/engine/World.h"

namespace game {

class BigEgg;
class PanelWhite;
class DoubleCoinsButton;

// The double-coins offer at the end of a stage: grows in over a white backdrop, shows its
// close button after 2.5 s, and shrinks away into the stage panel.
class PanelCoinsGameplay : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  bool TurnVisible() const { return turnVisible; }
  // The back key presses the close button once it shows; until then it is taken and does nothing,
  // so that it never leaves the scene from under the panel.
  bool onBack() override;
  void TurnVisible(bool value);
  bool ClosePanel() const { return closePanel; }
  // Also clears the stage controller's golden-stage flag.
  void ClosePanel(bool value);

  engine::Routine WaitTwoSeconds();
  engine::Routine ShowButtonClose();

  float sizeXDefault = 0;
  bool turnVisible = false;
  bool closePanel = false;
  bool isVisible = false;
  bool winningCoins = false;
  PanelWhite* panelWhiteClass = nullptr;
  engine::GameObject* buttonVideoGameplay = nullptr;
  engine::GameObject* numDoubleCoins1 = nullptr;
  engine::GameObject* numDoubleCoins2 = nullptr;
  engine::GameObject* numDoubleCoins3 = nullptr;
  engine::GameObject* btClose = nullptr;
  engine::ParticleSystem* particlesGems = nullptr;
  BigEgg* bigEggClass = nullptr;

 private:
  DoubleCoinsButton* button() const;
};

}  // namespace game
