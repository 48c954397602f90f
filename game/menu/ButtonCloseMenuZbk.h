#pragma once
#include "platform/engine/World.h"

namespace game {

class MenuZbk;

// The capsule menu's close button: sends the menu back into its capsule.
class ButtonCloseMenuZbk : public engine::Component {
 public:
  void awake() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  MenuZbk* menuZbkClass = nullptr;
};

}  // namespace game
