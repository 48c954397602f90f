// The pause button stops the game: its clock, its routines and its sound stand still, and the
// next tap goes on without being taken as a tap on the game.
#include <gtest/gtest.h>

#include "game/stage/BigEgg.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

TEST(Pause, ThePauseButtonStopsClockRoutinesAndSoundUntilTheNextTap) {
  TestGame g;
  g.step();
  ASSERT_TRUE(g.load("Gameplay"));
  g.advance(0.2);  // the hammer is due half a second into the stage
  StagePlayer p{g};
  auto* egg = p.egg();
  ASSERT_FALSE(egg->hammerVisible);
  ASSERT_FALSE(g.world().soundLedger().voices().empty()) << "the stage music plays";

  ASSERT_EQ(g.press("ButtonPause"), "ButtonPause");
  ASSERT_TRUE(g.world().paused());
  const auto voices = g.world().soundLedger().voices().size();
  const double clock = g.world().time();
  const double music = g.world().soundLedger().voices().front().startTime;
  g.step(120);
  EXPECT_EQ(g.world().time(), clock) << "the clock stands";
  EXPECT_FALSE(egg->hammerVisible) << "the hammer's routine waits";
  EXPECT_EQ(g.world().soundLedger().voices().size(), voices);
  EXPECT_EQ(g.world().soundLedger().voices().front().startTime, music);

  // The tap that goes on is not a tap on the egg.
  const int clicks = egg->qtdeClicks;
  g.press("BigEgg");
  EXPECT_FALSE(g.world().paused());
  g.step(5);
  EXPECT_EQ(egg->qtdeClicks, clicks);
  g.advance(1.0);
  EXPECT_TRUE(egg->hammerVisible) << "the stage goes on where it stood";
}

}  // namespace
