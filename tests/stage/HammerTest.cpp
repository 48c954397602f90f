// The tool's geometry in the real scene: every strike of either form, at either speed, reaches
// "CircleClickEgg", counts once with the form's strength and comes back to its rest pose.
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// One parameter set: the tool's form, its speed, and what a strike must then do. The power is the
// number of clicks that one hit adds to the egg.
struct Strike {
  const char* weapon;
  bool doubled;
  int power;
  float step;  // rotation step of the hammer per tick, 0 for the hand
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Strike. It makes a failure name the form and speed instead of dumping bytes.
void PrintTo(const Strike& s, std::ostream* os) { *os << s.weapon << (s.doubled ? " at double speed" : ""); }

class HammerGeometry : public testing::TestWithParam<Strike> {};

TEST_P(HammerGeometry, EveryStrikeReachesTheCircleAndReturnsToRest) {
  const Strike s = GetParam();
  TestGame g;
  g.step();
  StagePlayer p(g);
  p.enter();
  // A failed ASSERT inside a helper returns only from that helper, so the test has to ask and
  // leave by itself.
  if (HasFatalFailure()) return;
  auto* egg = p.egg();
  auto* tool = p.tool();
  // The stage switches the double speed on by itself. The test waits for that before it writes its
  // own value, which the later switch would otherwise replace.
  ASSERT_TRUE(p.stepUntil([&] { return egg->velocityDouble; }, 300));
  egg->velocityDouble = s.doubled;
  tool->SetWeapon(s.weapon);
  egg->numMovimento = 1;  // swing mode, so the hit counts at the touch
  // The rest pose is read after SetWeapon, so it is the pose of the form under test.
  const engine::Vec3 rest = tool->transform().position();
  const float restAngle = tool->angle;

  // The second round starts from wherever the first one ended, so an incomplete return shows up in
  // the next strike too.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(p.stepUntil([&] { return p.readyForStrike(); }, 600));
    int before = egg->qtdeClicks;
    ASSERT_EQ(g.press("BigEgg"), "BigEgg");
    ASSERT_TRUE(tool->move);
    // Forward: one step per fixed tick until the touch turns it back.
    int forwardTicks = 0;
    engine::Vec3 last = tool->transform().position();
    float lastAngle = tool->angle;
    while (!tool->backing) {
      // The limit counts ticks that moved the tool, because frames without movement skip the
      // increment below.
      ASSERT_LT(forwardTicks, 60) << "the strike flies past the egg";
      g.step();
      engine::Vec3 now = tool->transform().position();
      if (now == last) continue;  // a frame without a fixed tick
      ++forwardTicks;
      // The frame that sets backing is left out, as the tool may already have turned round in it.
      // Before that the hammer must gain 14 per tick, or 23 at double speed; the hand has step 0
      // and skips the check.
      if (s.step > 0 && !tool->backing) {
        EXPECT_FLOAT_EQ(tool->angle - lastAngle, s.step);
      }
      last = now;
      lastAngle = tool->angle;
    }
    // With the hammer's power of 2, a count of 0 before the first round must read 2 at the touch
    // and 4 after the second round's touch.
    EXPECT_EQ(egg->qtdeClicks, before + s.power) << "counted once with the form's strength";
    ASSERT_TRUE(p.stepUntil([&] { return !tool->move; }, 240));
    EXPECT_EQ(egg->qtdeClicks, before + s.power) << "the way back counts nothing";
    // The comparison is exact, so a small rounding drift left by the way back also fails.
    EXPECT_EQ(tool->transform().position(), rest);
    EXPECT_EQ(tool->angle, restAngle);
    EXPECT_FALSE(tool->backing);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, HammerGeometry,
                         testing::Values(Strike{"hand", false, 1, 0}, Strike{"hand", true, 1, 0},
                                         Strike{"rubberHammer", false, 2, 14},
                                         Strike{"rubberHammer", true, 2, 23}),
                         [](const testing::TestParamInfo<Strike>& i) {
                           // Builds test names such as "handNormal" and "rubberHammerDouble".
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // every name must be unique in the suite.
                           return std::string(i.param.weapon) + (i.param.doubled ? "Double" : "Normal");
                         });

TEST(Hammer, TheHandPushesStraightAndTheHammerPlaysItsBlow) {
  TestGame g;
  g.step();
  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  auto* egg = p.egg();
  auto* tool = p.tool();
  egg->velocityDouble = false;
  tool->SetWeapon("hand");
  egg->numMovimento = 1;
  ASSERT_TRUE(p.stepUntil([&] { return p.readyForStrike(); }, 600));
  g.press("BigEgg");
  // The start is read after the press, and the wait below ends at the first frame with a new
  // position, so the difference is the opening movement alone: 0.2 to the left and 0.08 up.
  engine::Vec3 start = tool->transform().position();
  ASSERT_TRUE(p.stepUntil([&] { return tool->transform().position() != start; }, 10));
  engine::Vec3 moved = tool->transform().position();
  EXPECT_NEAR(moved.x - start.x, -0.2, 1e-5);
  EXPECT_NEAR(moved.y - start.y, 0.08, 1e-5);
  EXPECT_FLOAT_EQ(tool->transform().localEulerAngles.z, 66.5f) << "the hand does not turn";
  auto* blow = g.findAny("ItemBreaker")->getComponent<engine::AudioSource>();
  // The sound is checked at the moment the tool turns back, which is when the blow lands.
  ASSERT_TRUE(p.stepUntil([&] { return tool->backing; }, 60));
  EXPECT_FALSE(blow->isPlaying()) << "the hand plays no sound";
  // The weapon changes only once the tool is at rest and the egg has stopped moving, so the second
  // press starts a strike of its own.
  ASSERT_TRUE(p.stepUntil([&] { return !tool->move && !egg->moveEgg; }, 600));

  tool->SetWeapon("rubberHammer");
  g.press("BigEgg");
  ASSERT_TRUE(p.stepUntil([&] { return tool->backing; }, 60));
  EXPECT_TRUE(blow->isPlaying()) << "the rubber hammer plays its blow";
}

TEST(Hammer, APressDuringASwingChangesNothing) {
  TestGame g;
  g.step();
  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  auto* egg = p.egg();
  auto* tool = p.tool();
  egg->numMovimento = 1;
  ASSERT_TRUE(p.stepUntil([&] { return p.readyForStrike(); }, 600));
  int before = egg->qtdeClicks;
  g.press("BigEgg");
  g.step();
  g.press("BigEgg");  // the tool is on its way
  ASSERT_TRUE(p.stepUntil([&] { return tool->backing; }, 60));
  g.press("BigEgg");  // the egg swings
  ASSERT_TRUE(p.stepUntil([&] { return !tool->move && !egg->moveEgg; }, 600));
  // The extra steps give a press that had been kept for later time to start a strike and change
  // the count.
  g.step(30);
  // Three presses were made, yet the count may grow by the power of one strike only.
  EXPECT_EQ(egg->qtdeClicks, before + egg->power) << "presses during a strike are dropped, not queued";
}

TEST(Hammer, ThePlayerHoldsTheHammerHalfASecondIntoEveryOrdinaryStage) {
  TestGame g;
  g.step();
  StagePlayer p(g);
  // The scene is loaded directly and stepped once, so the checks start before the hammer is
  // delivered.
  ASSERT_TRUE(g.load("Gameplay"));
  g.step();
  auto* egg = p.egg();
  EXPECT_EQ(egg->power, 1) << "every stage starts with the hand";
  EXPECT_TRUE(g.find("WarningItemBreaker")) << "the delivery survives the warning's own start";
  double start = g.world().time();
  ASSERT_TRUE(p.stepUntil([&] { return g.find("Explosion") != nullptr; }, 5));
  EXPECT_NEAR(g.find("Explosion")->transform.position().x, 2.08, 1e-5);
  ASSERT_TRUE(p.stepUntil([&] { return egg->hammerVisible; }, 120));
  // The time runs from the first step after the load until the hammer is visible, and may lie
  // between 0.45 and 0.55 seconds.
  EXPECT_NEAR(g.world().time() - start, 0.5, 0.05);
  EXPECT_EQ(egg->power, 2);
  // The explosion and the warning must both disappear without any input.
  ASSERT_TRUE(p.stepUntil([&] { return !g.find("Explosion") && !g.find("WarningItemBreaker"); }, 60));
}

}  // namespace
