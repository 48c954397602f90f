/*
 * Checks when coroutines started by a component run, wait, end and fail. RoutineEnv loads two
 * runners, R and Q, runs one frame so that the clock stands at 0.02, and empties the log; after
 * that the tests compare the exact new lines of one frame at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "EngineTestSupport.h"

using enginetest::Env;

namespace {

class Runner : public engine::Component {
 public:
  engine::Routine Steps(float wait) {
    log("step 1");
    co_await engine::seconds(wait);
    log("step 2 at " + std::to_string(std::lround(time() * 1000)));
    co_await engine::nextFrame();
    log("step 3");
  }
  // tag is taken by value because the coroutine's frame must own it after the caller's temporary
  // is gone.
  engine::Routine Forever(std::string tag) {
    for (int i = 0;; ++i) {
      log(tag + " " + std::to_string(i));
      co_await engine::nextFrame();
    }
  }
  engine::Routine Throws() {
    co_await engine::nextFrame();
    throw std::runtime_error("boom");
  }
  engine::Routine Child(int n) {
    for (int i = 0; i < n; ++i) co_await engine::nextFrame();
    log("child done");
  }
  engine::Routine Parent() {
    log("parent before");
    co_await Child(2);
    log("parent after");
  }
};
ENGINE_COMPONENT(Runner)

struct RoutineEnv : Env {
  RoutineEnv() {
    scene("S", R"({"objects": [{"name": "R", "components": [{"type": "Runner"}]},
                               {"name": "Q", "components": [{"type": "Runner"}]}]})");
    w().loadSceneNow("S");
    w().frame(0.02);
    w().log().takeNew();
  }
  // Tests look a runner up once and keep it: a lookup on each side of a routine's start makes
  // clang-tidy's path analysis take minutes over this file.
  Runner& r(const char* n = "R") { return *w().findAny(n)->getComponent<Runner>(); }
  // takeNew returns the lines since it was last called, so a test takes a start's own lines before
  // it calls this.
  std::vector<std::string> frame(double dt = 0.02) {
    w().frame(dt);
    return w().log().takeNew();
  }
};

TEST(Routines, FirstStepRunsAtOnceAndWaitsFollowTheGameClock) {
  RoutineEnv e;
  auto& r = e.r();
  r.startRoutine(r.Steps(0.1f));
  EXPECT_EQ(e.w().log().takeNew(), std::vector<std::string>{"step 1"});
  // Started at 0.02, a wait of 0.1 comes due at 0.12: the frames at 0.04 to 0.10 are silent and
  // the fifth resumes.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(e.frame().empty()) << "frame " << i;
  EXPECT_EQ(e.frame(), std::vector<std::string>{"step 2 at 120"});  // the clock started at 0.02
  EXPECT_EQ(e.frame(), std::vector<std::string>{"step 3"});
}

TEST(Routines, ZeroSecondsIsTheNextFrame) {
  RoutineEnv e;
  auto& r = e.r();
  r.startRoutine(r.Steps(0.0f));
  e.w().log().takeNew();
  EXPECT_EQ(e.frame(), std::vector<std::string>{"step 2 at 40"});
}

TEST(Routines, EndWithTheirComponentOrWhenTheObjectIsDeactivated) {
  RoutineEnv e;
  auto& r = e.r();
  auto& q = e.r("Q");
  auto id = r.startRoutine(r.Forever("a"));
  q.startRoutine(q.Forever("b"));
  e.w().log().takeNew();
  EXPECT_EQ(e.frame(), (std::vector<std::string>{"a 1", "b 1"}));
  e.w().findAny("R")->setActive(false);
  // Deactivation ends the routine within setActive, before another frame runs.
  EXPECT_FALSE(r.routineRunning(id));
  EXPECT_EQ(e.frame(), std::vector<std::string>{"b 2"});
  e.w().findAny("R")->setActive(true);
  EXPECT_EQ(e.frame(), std::vector<std::string>{"b 3"}) << "a stopped routine never comes back";
  e.w().destroy(e.w().findAny("Q"));
  EXPECT_EQ(e.frame(), std::vector<std::string>{"b 4"}) << "destroyed at the end of the frame";
  EXPECT_TRUE(e.frame().empty());
}

TEST(Routines, AThrowingRoutineEndsAloneAndIsLogged) {
  RoutineEnv e;
  auto& r = e.r();
  r.startRoutine(r.Throws());
  r.startRoutine(r.Forever("c"));
  e.w().log().takeNew();
  // Routines resume in the order they were started, so the error comes first, and c still runs in
  // the same frame.
  auto l = e.frame();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "Routine ended by an error: boom");
  EXPECT_EQ(l[1], "c 1");
  EXPECT_EQ(e.frame(), std::vector<std::string>{"c 2"});
}

TEST(Routines, AwaitingAChildResumesTheParentWhenTheChildEnds) {
  RoutineEnv e;
  auto& r = e.r();
  auto id = r.startRoutine(r.Parent());
  EXPECT_EQ(e.w().log().takeNew(), std::vector<std::string>{"parent before"});
  // Child(2) starts at once and uses up two frames; its end in the second resumes the parent in
  // that same frame.
  EXPECT_TRUE(e.frame().empty());
  EXPECT_EQ(e.frame(), (std::vector<std::string>{"child done", "parent after"}));
  EXPECT_FALSE(r.routineRunning(id));
}

TEST(Routines, AStoppedRoutineNeverResumes) {
  RoutineEnv e;
  auto& r = e.r();
  auto id = r.startRoutine(r.Forever("d"));
  // The first step already ran in startRoutine; takeNew below drops its line d 0.
  r.stopRoutine(id);
  e.w().log().takeNew();
  EXPECT_TRUE(e.frame().empty());
  EXPECT_FALSE(r.routineRunning(id));
}

}  // namespace
