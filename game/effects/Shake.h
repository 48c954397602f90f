#pragma once
#include "platform/engine/World.h"

namespace game {

// Rocks an object to and fro about the screen axis; optionally a number of swings, a rest,
// and again.
class Shake : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  void ResetPosition();

  bool active = true;
  bool movingLeft = true;
  bool positionRight = true;
  bool passedZeroPos = true;
  float angleMax = 10;
  float velocity = 0.8f;
  float qtdeMovsMax = 0;
  float angle = 0;
  float qtdeMovs = 0;
  float hourStop = 0;
  float timeStoped = 0;
  bool startStop = false;

 private:
  void CountSwing();
};

}  // namespace game
