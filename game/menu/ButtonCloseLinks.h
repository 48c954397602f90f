#pragma once
#include "platform/engine/World.h"

namespace game {

// The little cross on a link button: hides that button.
class ButtonCloseLinks : public engine::Component {
 public:
  void awake() override;
  void onPress() override;
  void describe(engine::Fields& f) override { ENGINE_FIELD(f, buttonLink); }

  engine::GameObject* buttonLink = nullptr;
};

}  // namespace game
