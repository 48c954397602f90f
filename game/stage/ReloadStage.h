#pragma once
#include <vector>

#include "platform/engine/World.h"

namespace game {

class BigEgg;
class Background;

// The record of a stage in progress: the row after the last reveal, written to the
// preferences store and rebuilt when the play scene starts again.
class ReloadStage : public engine::Component {
 public:
  void awake() override;
  void describe(engine::Fields& f) override;

  void SaveObjects();
  void SaveHammerOnly();
  void LoadObjects();
  void ClearObjects();

  std::vector<engine::GameObject*> eggs;
  BigEgg* bigEggClass = nullptr;
  Background* backgroundClass = nullptr;
};

}  // namespace game
