#pragma once
#include "platform/engine/World.h"

namespace game {

// Keeps its own picture on the sorting layer of another picture, so that a caption shows and hides
// together with the picture it explains.
class MatchLayer : public engine::Component {
 public:
  void update() override;
  void describe(engine::Fields& f) override { ENGINE_FIELD(f, target); }

  engine::GameObject* target = nullptr;
};

}  // namespace game
