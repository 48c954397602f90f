// Drawing between fixed ticks: at 60 frames a second the 50 ticks a second fall 0 1 1 1 1 1 0
// to a frame; motion made in ticks is drawn moving every frame, and the game's own values are
// untouched.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

using enginetest::Env;

namespace {

class Mover : public engine::Component {
 public:
  // Runs once per fixed tick, so a frame without a tick leaves x alone.
  void fixedUpdate() override { transform().localPosition.x += step; }
  float step = 0.1f;
};

class FrameMover : public engine::Component {
 public:
  void update() override { transform().localPosition.y += 0.1f; }
};

}  // namespace

TEST(Interpolation, MotionMadeInTicksIsDrawnMovingEveryFrameAndTheGameKeepsItsOwnValues) {
  Env env;
  auto& w = env.w();
  w.setInterpolation(true);
  auto& o = w.createObject("Mover");
  auto& mover = o.addComponent<Mover>();
  auto& jumper = w.createObject("Jumper");
  auto& jump = jumper.addComponent<Mover>();
  jump.step = 30;  // parked off screen and back: a jump, not a glide
  auto& framed = w.createObject("Framed");
  framed.addComponent<Mover>();
  framed.addComponent<FrameMover>();
  // Starts the components; 1/60 s is less than a 0.02 s tick, so no tick has moved anything yet.
  w.frame(1.0 / 60);

  float lastDrawn = -1;
  int stalledTicks = 0;
  for (int frame = 0; frame < 60; ++frame) {
    const float before = o.transform.localPosition.x;
    w.frame(1.0 / 60);
    // No tick fell in this frame: the game's x stands still, yet the drawn x below must still
    // advance.
    if (o.transform.localPosition.x == before) ++stalledTicks;
    const float real = o.transform.localPosition.x;
    const float realJumper = jumper.transform.localPosition.x;
    const engine::Vec3 realFramed = framed.transform.localPosition;
    // May change localPosition until endInterpolatedDraw(), so the game's own values are read
    // before this call.
    w.beginInterpolatedDraw();
    const float drawn = o.transform.localPosition.x;
    EXPECT_GT(drawn, lastDrawn) << "frame " << frame << ": drawn still";
    EXPECT_LE(drawn, real);
    // Drawing lags by at most one tick's step, here 0.1; the small slack is for float rounding.
    EXPECT_GE(drawn, real - mover.step - 1e-5f);
    EXPECT_EQ(jumper.transform.localPosition.x, realJumper) << "a jump is drawn where it lands";
    EXPECT_EQ(framed.transform.localPosition.x, realFramed.x) << "moved in the frame too: drawn as it is";
    lastDrawn = drawn;
    w.endInterpolatedDraw();
    EXPECT_EQ(o.transform.localPosition.x, real) << "the game's value is back";
  }
  EXPECT_GT(stalledTicks, 0) << "some frames have no tick";
}

TEST(Interpolation, OffDrawsTheGamesValues) {
  Env env;
  auto& w = env.w();
  auto& o = w.createObject("Mover");
  o.addComponent<Mover>();
  // Interpolation is not switched on in this test. Five frames make 0.083 s, four ticks with 0.003
  // s left over, so a blended position would differ from the real 0.4.
  for (int i = 0; i < 5; ++i) w.frame(1.0 / 60);
  const float real = o.transform.localPosition.x;
  w.beginInterpolatedDraw();
  EXPECT_EQ(o.transform.localPosition.x, real);
  w.endInterpolatedDraw();
}
