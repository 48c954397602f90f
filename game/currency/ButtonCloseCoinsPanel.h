#pragma once
#include "platform/engine/World.h"

namespace game {

class DoubleCoinsButton;
class PanelCoinsGameplay;

// The coins panel's close button; ignored while the double-coins video runs or pays.
class ButtonCloseCoinsPanel : public engine::Component {
 public:
  void awake() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  engine::GameObject* panelCoinsGameplay = nullptr;
  DoubleCoinsButton* buttonVideoGameplayClass = nullptr;
  PanelCoinsGameplay* panelCoinsGameplayClass = nullptr;
};

}  // namespace game
