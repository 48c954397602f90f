#pragma once
#include "platform/engine/World.h"

namespace game {

class BigEgg;

// Delivers the rubber hammer half a second into the stage, behind a small burst.
class WarningItemBreaker : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void describe(engine::Fields& f) override;

  void ResetWarning();

  BigEgg* bigEggClass = nullptr;
  float posX = 0;

 private:
  engine::Routine Deliver();
  engine::RoutineId routine_ = 0;
};

}  // namespace game
