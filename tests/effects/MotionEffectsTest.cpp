/*
 * Runs the blinking, rocking, turning and scaling effects one 0.02 s tick at a time and checks
 * step sizes, turning points and pauses against worked numbers. Each test builds its own world
 * from a JSON scene, takes the component from it and reads its public fields and the object's
 * transform between ticks. Where a test waits on a flag, it counts the ticks until the flag flips,
 * and that count is what gets checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/effects/Blink.h"
#include "game/effects/Rotation.h"
#include "game/effects/Shake.h"
#include "game/effects/Zoom.h"
#include "game/effects/ZoomMore.h"
#include "support/SmallWorld.h"

namespace {

engine::Color colorOf(engine::GameObject* o) { return o->getComponent<engine::SpriteRenderer>()->color; }

TEST(Blink, HidesAndShowsChildrenInTurn) {
  testing_support::SmallWorld sw;
  sw.scene(R"([{"name": "Led", "components": [{"type": "SpriteRenderer"},
                 {"type": "Blink", "settings": {"active": true, "blinkParent": true}}],
               "children": [{"name": "A", "components": [{"type": "SpriteRenderer"}]},
                            {"name": "B", "components": [{"type": "SpriteRenderer"}]}]}])");
  auto* blink = sw.comp<game::Blink>("Led");
  const engine::Color clear(1, 1, 1, 0), white(1, 1, 1, 1);

  std::vector<float> alphaA;
  // Forty ticks are 0.8 s, long enough to see A hidden and then shown again; the two searches
  // below turn that into tick indexes.
  for (int i = 0; i < 40; ++i) {
    sw.ticks(1);
    alphaA.push_back(colorOf(sw.obj("A")).a);
  }
  auto firstHidden = std::find(alphaA.begin(), alphaA.end(), 0.0f) - alphaA.begin();
  auto firstShownAgain = std::find(alphaA.begin() + firstHidden, alphaA.end(), 1.0f) - alphaA.begin();
  // 0.2 s of 0.02 s ticks, give or take the tick that the clock's rounding lands on.
  EXPECT_GE(firstShownAgain - firstHidden, 10);
  EXPECT_LE(firstShownAgain - firstHidden, 11);
  EXPECT_GT(firstHidden, 5);
  // Both children change in the same tick, so B must match the last alpha recorded for A.
  EXPECT_EQ(colorOf(sw.obj("B")).a, alphaA.back());

  // Switch off while hidden: the children come back, the object keeps its last colour.
  while (colorOf(sw.obj("A")).a != 0) sw.ticks(1);
  EXPECT_EQ(colorOf(sw.obj("Led")), clear);
  blink->Active(false);
  EXPECT_EQ(colorOf(sw.obj("A")), white);
  EXPECT_EQ(colorOf(sw.obj("B")), white);
  EXPECT_EQ(colorOf(sw.obj("Led")), clear);
  // Thirty ticks are 0.6 s, several blink phases, so a blink that was still running would have
  // hidden the children again.
  sw.ticks(30);
  EXPECT_EQ(colorOf(sw.obj("A")), white);
}

// Needs at least one recorded angle: with none, max_element and min_element return end(), which
// must not be dereferenced.
struct ShakeRun {
  std::vector<float> angles;
  float maxAngle() const { return *std::max_element(angles.begin(), angles.end()); }
  float minAngle() const { return *std::min_element(angles.begin(), angles.end()); }
};

TEST(Shake, RocksToTheFirstStepBeyondTheAmplitude) {
  testing_support::SmallWorld sw;
  sw.scene(R"([{"name": "S", "components": [{"type": "Shake", "settings": {"positionRight": false}}]}])");
  auto* shake = sw.comp<game::Shake>("S");
  ShakeRun run;
  // A full swing there and back takes 52 ticks (13 up, 26 down, 13 up), so 200 ticks reach both
  // extremes several times.
  for (int i = 0; i < 200; ++i) {
    sw.ticks(1);
    run.angles.push_back(shake->angle);
  }
  // The swing turns only after passing 10: twelve steps give 9.6, still inside, and the thirteenth
  // gives 10.4.
  EXPECT_NEAR(run.maxAngle(), 10.4f, 1e-3);  // 13 steps of 0.8
  EXPECT_NEAR(run.minAngle(), -10.4f, 1e-3);
  auto euler = sw.obj("S")->transform.localEulerAngles;
  EXPECT_FLOAT_EQ(euler.y, -180.0f);  // mirrored
  EXPECT_FLOAT_EQ(euler.z, shake->angle);
  shake->ResetPosition();
  EXPECT_EQ(sw.obj("S")->transform.localEulerAngles, engine::Vec3(0, 0, 0));
}

TEST(Shake, LimitedSwingsRestAndStartAgain) {
  testing_support::SmallWorld sw(7);
  sw.scene(R"([{"name": "S", "components": [{"type": "Shake",
                 "settings": {"qtdeMovsMax": 2, "startStop": true, "active": false}}]}])");
  auto* shake = sw.comp<game::Shake>("S");
  // These are set before any tick: the first pause is drawn as the component is created, from a
  // shorter range than the 3 to 5 s of later rests.
  EXPECT_FLOAT_EQ(shake->hourStop, 0.1f);
  EXPECT_GE(shake->timeStoped, 0.2f);
  EXPECT_LE(shake->timeStoped, 2.0f);

  // Waits its first pause, then rocks.
  int tick = 0;
  while (!shake->active && tick < 200) sw.ticks(1), ++tick;
  ASSERT_TRUE(shake->active);
  EXPECT_NEAR(tick * 0.02, 0.1 + shake->timeStoped, 0.05);

  // Up past +10, back through the middle (swing 1), down past -10, up through the middle (swing 2).
  int ticksRocking = 0;
  float lowest = 0;
  while (shake->active && ticksRocking < 500) {
    sw.ticks(1);
    ++ticksRocking;
    lowest = std::min(lowest, shake->angle);
  }
  ASSERT_FALSE(shake->active);
  EXPECT_LT(lowest, -10.0f);
  // The second swing is counted on the way up through the middle, so rocking stops at or just
  // above zero.
  EXPECT_GE(shake->angle, 0.0f);
  // The count goes back to 0 at the stop, so that the next round gets its full two swings.
  EXPECT_EQ(shake->qtdeMovs, 0);
  EXPECT_GE(shake->timeStoped, 3.0f);
  EXPECT_LE(shake->timeStoped, 5.0f);
  // Copied at the stop, so that the checks after the restart compare with this rest's own start
  // and length.
  float stoppedAt = shake->hourStop;
  float rest = shake->timeStoped;
  float angle = shake->angle;

  int resting = 0;
  // Four hundred ticks are 8 s, beyond the longest rest of 5 s.
  while (!shake->active && resting < 400) {
    sw.ticks(1);
    ++resting;
    // The tick that starts the rocking again is left out, since the angle may already move in it.
    if (!shake->active) {
      EXPECT_EQ(shake->angle, angle);
    }
  }
  ASSERT_TRUE(shake->active);
  EXPECT_NEAR(sw.w().time() - stoppedAt, rest, 0.03);
}

TEST(Shake, UnlimitedSwingsNeverStop) {
  testing_support::SmallWorld sw;
  sw.scene(R"([{"name": "S", "components": [{"type": "Shake"}]}])");
  sw.ticks(500);
  EXPECT_TRUE(sw.comp<game::Shake>("S")->active);
  // Without a limit the swings are not counted, even after 10 s of rocking.
  EXPECT_EQ(sw.comp<game::Shake>("S")->qtdeMovs, 0);
}

TEST(Rotation, ConstantAcceleratingAndUnknown) {
  testing_support::SmallWorld sw;
  sw.scene(R"([
    {"name": "C", "components": [{"type": "Rotation", "settings": {"active": true}}]},
    {"name": "A", "components": [{"type": "Rotation"}]},
    {"name": "X", "components": [{"type": "Rotation", "settings": {"active": true, "typeRotation": "Z"}}]}])");
  auto* c = sw.comp<game::Rotation>("C");
  auto* a = sw.comp<game::Rotation>("A");
  // The direction is drawn at random on creation, so it is fixed here to make the signs below
  // predictable.
  c->rightDirection = true;
  a->rightDirection = false;
  // The argument is not a known type, yet the call switches the object on and sets the
  // accelerating type. An unknown type given through the settings, as on X, leaves the object
  // still although it is active.
  a->TypeRotation("whatever");
  EXPECT_TRUE(a->active);
  EXPECT_EQ(a->typeRotation, "A");
  EXPECT_FLOAT_EQ(a->acelFactor, 0.1f);

  sw.ticks(3);
  // Turning right lowers the angle: three ticks of 0.8 give -2.4.
  EXPECT_NEAR(c->angle, -2.4f, 1e-4);
  EXPECT_NEAR(sw.obj("C")->transform.localEulerAngles.z, -2.4f, 1e-4);
  // (0.1 + 0.8) + (0.2 + 0.8) + (0.3 + 0.8)
  EXPECT_NEAR(a->angle, 3.0f, 1e-4);
  EXPECT_EQ(sw.comp<game::Rotation>("X")->angle, 0.0f);
}

TEST(Rotation, HalfTurnEachWay) {
  testing_support::SmallWorld sw(3);
  std::string objects = "[";
  for (int i = 0; i < 400; ++i)
    objects += std::string(i ? "," : "") + R"({"name": "R", "components": [{"type": "Rotation"}]})";
  sw.scene(objects + "]");
  int right = 0;
  sw.w().forEachObject(
      false, [&](engine::GameObject& o) { right += o.getComponent<game::Rotation>()->rightDirection; });
  // For 400 even draws one standard deviation is 10, so 40 leaves ample room.
  EXPECT_NEAR(right, 200, 40);
}

TEST(Zoom, BreathesAroundItsOwnSize) {
  testing_support::SmallWorld sw;
  sw.scene(R"([{"name": "Z", "scale": [1, 2, 1], "components": [{"type": "Zoom"}]}])");
  auto* zoom = sw.comp<game::Zoom>("Z");
  // The limits are 5 % either side of the starting size on each axis: 1 gives 0.95 and 1.05, and 2
  // gives 2.1 at the top.
  EXPECT_FLOAT_EQ(zoom->sizeXMax, 1.05f);
  EXPECT_FLOAT_EQ(zoom->sizeYMax, 2.1f);
  EXPECT_FLOAT_EQ(zoom->sizeXMin, 0.95f);
  // A reference to the live scale, so it follows each tick; the copy named before, further down,
  // is what freezes a value.
  auto& s = sw.obj("Z")->transform.localScale;
  int grow = 0;
  while (zoom->maximize) sw.ticks(1), ++grow;
  EXPECT_NEAR(grow, 101, 1);  // 100 steps, then the tick that turns
  EXPECT_NEAR(s.x, 1.05f, 1e-3);
  // Width decides when to turn. Height gains the same 0.05, so it is about 2.05 at that moment and
  // short of its own maximum of 2.1.
  EXPECT_NEAR(s.y - s.x, 1.0f, 1e-3);  // both grow by the same step
  int shrink = 0;
  while (!zoom->maximize) sw.ticks(1), ++shrink;
  // Shrinking covers twice the way, from 1.05 to 0.95, at 0.0005 a tick: 200 steps and the tick
  // that turns.
  EXPECT_NEAR(shrink, 201, 1);
  EXPECT_NEAR(s.x, 0.95f, 1e-3);
  zoom->active = false;
  auto before = s;
  sw.ticks(10);
  EXPECT_EQ(s, before);
}

TEST(ZoomMore, GrowsInOnceToItsTargetExactly) {
  testing_support::SmallWorld sw;
  sw.scene(R"([{"name": "Z", "scale": [1, 0.5, 1], "components": [{"type": "ZoomMore"}]}])");
  auto* zm = sw.comp<game::ZoomMore>("Z");
  auto& s = sw.obj("Z")->transform.localScale;
  // Drops the scale to zero within the call, before any tick, so the full size does not flash up
  // first.
  zm->Active(true);
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(s.y, 0.0f);
  EXPECT_TRUE(zm->zooming);
  int n = 0;
  while (zm->active && n < 500) sw.ticks(1), ++n;
  EXPECT_NEAR(n, 100, 1);
  // Compared exactly, not nearly: a hundred added float steps could miss 1 slightly, so the end
  // size has to be the target itself.
  EXPECT_EQ(s.x, 1.0f);
  EXPECT_EQ(s.y, 0.5f);
  EXPECT_FALSE(zm->zooming);
  sw.ticks(10);
  EXPECT_EQ(s.x, 1.0f);

  // Replaces the target taken from the scene. At about 0.01 a tick 0.28 needs some 28 ticks, so 40
  // are enough to finish.
  zm->SetSizeDefault(0.28f, 0.28f);
  zm->Active(true);
  sw.ticks(40);
  EXPECT_FLOAT_EQ(s.x, 0.28f);
  EXPECT_FALSE(zm->active);
}

}  // namespace
