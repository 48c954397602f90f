/*
 * Sizes, places and colours the fill for a stage's step within its ten. SetSize does this once per
 * call; on step 10 it also turns on the bar's zoom and the colour pulse, which fixedUpdate then
 * carries on. The colour is held in four separate channel fields and reaches the sprite only
 * through ApplyColor. awake has to run first, as it reads the sprite's colour and the bar's normal
 * scale.
 */
#include "game/stage/ProgressBar.h"

#include "game/effects/Zoom.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ProgressBar)

void ProgressBar::awake() {
  fill_ = getComponent<engine::SpriteRenderer>();
  if (fill_) {
    colorProgress_r = fill_->color.r;
    colorProgress_g = fill_->color.g;
    colorProgress_b = fill_->color.b;
    colorProgress_a = fill_->color.a;
  }
  // The search by name is used only when the scene has not set the field.
  if (!imageBar) imageBar = world().findAny("imageBar");
  if (imageBar) {
    xEggDefault = imageBar->transform.localScale.x;
    yEggDefault = imageBar->transform.localScale.y;
  }
}

void ProgressBar::ApplyColor() {
  if (fill_) fill_->color = engine::Color(colorProgress_r, colorProgress_g, colorProgress_b, colorProgress_a);
}

// Numbers up to 10 come back unchanged; above that the last digit counts, with 0 read as 10. So 11
// gives 1, 37 gives 7 and 40 gives 10.
int ProgressBar::StepOf(int numFase) {
  int n = numFase;
  if (n > 10) {
    n = numFase % 10;
    if (n == 0) n = 10;
  }
  return n;
}

void ProgressBar::SetSize(int numFase) {
  if (imageBar) imageBar->transform.localScale = engine::Vec3(xEggDefault, yEggDefault, 0);
  colorProgress_g = 1;
  ApplyColor();
  int n = StepOf(numFase);
  auto& t = transform();
  // Scale and position grow together. With the default factors, step 4 gives a scale of 2.4 at x
  // -1.189, and step 10 a scale of 6 at x -0.037.
  t.localScale = engine::Vec3(factorScale * n * 2.5f, t.localScale.y, 0);
  t.localPosition = engine::Vec3(posXIni + factorPosition * (n - 1) * 2.5f, t.localPosition.y, 0);
  Zoom* zoom = engine::componentOf<Zoom>(imageBar);
  if (n != 10) {
    if (zoom) zoom->active = false;
    changeColor = false;
    changeDown = false;
    // Green and blue fall by a tenth per step, to 0.7 at step 3, while red keeps its value.
    colorProgress_g = 1 - 0.1f * n;
    colorProgress_b = 1 - 0.1f * n;
    ApplyColor();
  } else {
    if (zoom) zoom->active = true;
    changeColor = true;
    changeDown = true;
  }
}

void ProgressBar::fixedUpdate() {
  if (!changeColor) return;
  // Green swings between 0 and 1 by 0.01 a tick, about 100 ticks each way, and is held at the
  // ends. Blue copies it.
  if (changeDown) {
    if (colorProgress_g - 0.01f < 0) {
      colorProgress_g = 0;
      changeDown = false;
    } else {
      colorProgress_g -= 0.01f;
    }
  } else if (colorProgress_g + 0.01f > 1) {
    colorProgress_g = 1;
    changeDown = true;
  } else {
    colorProgress_g += 0.01f;
  }
  colorProgress_b = colorProgress_g;
  ApplyColor();
}

void ProgressBar::describe(engine::Fields& f) {
  ENGINE_FIELD(f, colorProgress_r);
  ENGINE_FIELD(f, colorProgress_g);
  ENGINE_FIELD(f, colorProgress_b);
  ENGINE_FIELD(f, colorProgress_a);
  ENGINE_FIELD(f, imageBar);
  ENGINE_FIELD(f, xEggDefault);
  ENGINE_FIELD(f, yEggDefault);
  ENGINE_FIELD(f, posXIni);
  ENGINE_FIELD(f, factorScale);
  ENGINE_FIELD(f, factorPosition);
  ENGINE_FIELD(f, changeColor);
  ENGINE_FIELD(f, changeDown);
}

}  // namespace game
