#pragma once
#include "platform/engine/World.h"

namespace game {

class BigEgg;

// The jump of the big egg in jump mode: squash, stretch, launch, fall and land; the hit
// counts at the landing.
class EggMovements : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  // The launch speed of a jump at `qtdeClicks` of `qtdeClicksOpen` hits.
  float LaunchSpeed(int qtdeClicks, int qtdeClicksOpen) const;

  BigEgg* bigEggClass = nullptr;
  engine::Rigidbody2D* eggRigidyBody = nullptr;
  float scaleYInicial = 1;
  float qtdeScaleYMax = 0.2f;
  float velocityScale = 0.03f;
  float velocityZoomMenos = 8;
  float velocityZoomMais = 15;
  bool jump = false;
  bool zoomMenos = true;
  bool zoomMais = false;

 private:
  void Land();
};

}  // namespace game
