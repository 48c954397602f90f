#pragma once
#include "platform/engine/World.h"

namespace game {

class MenuZbk;

// The capsule of the play scene: a press opens the capsule menu and hides the capsule.
class MenuZbkSmall : public engine::Component {
 public:
  void awake() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  engine::GameObject* menuZbk = nullptr;
  MenuZbk* menuZbkClass = nullptr;
};

}  // namespace game
