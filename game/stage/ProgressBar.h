#pragma once
#include "platform/engine/World.h"

namespace game {

// The fill of the bar of the ten stages of a decade; full and pulsing on the golden stage.
class ProgressBar : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  void SetSize(int numFase);
  // The step of the decade that a stage fills: 1 to 10.
  static int StepOf(int numFase);

  float colorProgress_r = 1, colorProgress_g = 1, colorProgress_b = 1, colorProgress_a = 1;
  engine::GameObject* imageBar = nullptr;
  float xEggDefault = 1, yEggDefault = 1;
  float posXIni = -1.765f;
  float factorScale = 0.24f;
  float factorPosition = 0.0768f;
  bool changeColor = false;
  bool changeDown = false;

 private:
  void ApplyColor();
  engine::SpriteRenderer* fill_ = nullptr;
};

}  // namespace game
