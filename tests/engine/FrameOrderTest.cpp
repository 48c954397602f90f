#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "Probes.h"

using enginetest::Env;
using enginetest::Probe;

namespace {

const char* kTwo = R"({"objects": [
  {"name": "A", "components": [{"type": "Probe", "settings": {"logTicks": true}}]},
  {"name": "B", "components": [{"type": "Probe", "settings": {"logTicks": true}}]}
]})";

TEST(FrameOrder, AwakeForAllBeforeAnyStartAndStartBeforeTheFirstTick) {
  Env env;
  env.scene("S", kTwo);
  env.w().loadSceneNow("S");
  EXPECT_EQ(env.lines(), (std::vector<std::string>{"A:awake", "A:onEnable", "B:awake", "B:onEnable"}));
  env.w().frame(0.02);
  auto l = env.lines();
  // The first four lines are the awake and onEnable pairs of A and B, already checked above, so
  // this keeps just what the frame added.
  std::vector<std::string> frame1(l.begin() + 4, l.end());
  EXPECT_EQ(frame1,
            (std::vector<std::string>{"A:start", "B:start", "A:fixed", "B:fixed", "A:update", "B:update"}));
}

TEST(FrameOrder, FixedTicksFollowTheElapsedTimeAndNeverSnowball) {
  struct Case {
    std::vector<double> frames;
    std::vector<int> ticks;
  };
  // Time carries over between frames in steps of 0.02. At 1/60 s the first frame is too short for
  // a tick, the second reaches 0.033 and runs one, leaving 0.013 for the third. Two frames of 0.05
  // give 2 ticks with 0.01 left, then 3 from 0.06. The 0.5 stall is worth 25 ticks but runs 5, and
  // the next frame runs just its own.
  const Case cases[] = {
      {{0.02, 0.02, 0.02}, {1, 1, 1}},
      {{1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60}, {0, 1, 1, 1, 1, 1}},
      {{0.05, 0.05}, {2, 3}},
      {{0.5, 0.02}, {5, 1}},  // a stall: at most five, and the backlog is dropped
      {{0.01, 0.01}, {0, 1}},
  };
  for (const auto& c : cases) {
    // A new world for each case, so no leftover time from the previous case shifts the tick
    // counts.
    Env env;
    env.scene("S", R"({"objects": [{"name": "A"}]})");
    env.w().loadSceneNow("S");
    for (size_t i = 0; i < c.frames.size(); ++i) {
      env.w().frame(c.frames[i]);
      EXPECT_EQ(env.w().fixedTicksLastFrame(), c.ticks[i]) << "frame " << i << " of dt " << c.frames[i];
    }
  }
}

class Phases : public engine::Component {
 public:
  void fixedUpdate() override { log("fixed down=" + std::string(world().primaryPointerDown() ? "1" : "0")); }
  void update() override {
    log("update down=" + std::string(world().primaryPointerDown() ? "1" : "0"));
    // Without this guard each update would start another endless routine and the log would gain
    // one more "routine" line per frame.
    if (!started_) {
      started_ = true;
      startRoutine(Loop());
    }
  }
  void onPress() override { log("press"); }
  engine::Routine Loop() {
    for (;;) {
      // Suspends on every pass, which is what lets an endless loop live inside a frame and log
      // once each time it is resumed.
      co_await engine::nextFrame();
      log("routine");
    }
  }
  bool started_ = false;
};
ENGINE_COMPONENT(Phases)

TEST(FrameOrder, PressesAfterFixedTicksBeforeUpdateAndRoutinesAfterUpdate) {
  Env env;
  env.scene("S", R"({"objects": [{"name": "P", "components": [
      {"type": "CircleCollider2D", "settings": {"radius": 1}}, {"type": "Phases"}]}]})");
  env.w().loadSceneNow("S");
  env.w().frame(0.02);  // starts, begins the routine
  // Drops the lines of the first frame, so the next takeNew returns those of the press frame
  // alone.
  env.w().log().takeNew();
  // The press waits for the next frame and is delivered between its fixed ticks and its updates.
  // That is why the fixed tick still sees the pointer up and update sees it down; one frame later
  // it reads as up again.
  env.w().pointerDown({0, 0});
  env.w().frame(0.02);
  auto l = env.w().log().takeNew();
  EXPECT_EQ(l, (std::vector<std::string>{"fixed down=0", "press", "update down=1", "routine"}));
  env.w().frame(0.02);
  l = env.w().log().takeNew();
  EXPECT_EQ(l, (std::vector<std::string>{"fixed down=0", "update down=0", "routine"}));
}

TEST(FrameOrder, DestroyAndSceneLoadHappenAtTheEndOfTheFrame) {
  Env env;
  env.scene("S", kTwo);
  env.scene("T", R"({"objects": [{"name": "C", "components": [{"type": "Probe"}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  w.frame(0.02);
  w.destroy(w.find("A"));
  EXPECT_NE(w.find("A"), nullptr) << "still there until the frame ends";
  // Unlike loadSceneNow, this just asks for the change, so S stays the current scene until the
  // frame below has ended.
  w.loadScene("T");
  EXPECT_EQ(w.sceneName(), "S");
  w.log().takeNew();
  w.frame(0.02);
  auto l = w.log().takeNew();
  // The frame runs whole on the old scene, then A goes, then S is unloaded and T woken.
  std::vector<std::string> want = {"A:fixed",     "B:fixed",     "A:update",    "B:update", "A:onDisable",
                                   "A:onDestroy", "B:onDisable", "B:onDestroy", "C:awake",  "C:onEnable"};
  EXPECT_EQ(l, want);
  EXPECT_EQ(w.sceneName(), "T");
  EXPECT_EQ(w.find("A"), nullptr);
}

// Files that come down while the game plays: a scene is ready once it is named in `in`.
struct ArrivingFiles : platform::SceneFiles {
  std::set<std::string> in;
  std::vector<std::string> asked;
  bool ready(const std::string& name) override {
    asked.push_back(name);
    return in.count(name) > 0;
  }
};

TEST(FrameOrder, ASceneWhoseFilesAreComingLoadsOnceTheyAreIn) {
  ArrivingFiles files;
  platform::Services services;
  services.sceneFiles = &files;
  Env env(services);
  env.scene("S", kTwo);
  env.scene("T", R"({"objects": [{"name": "C", "components": [{"type": "Probe"}]}]})");
  env.scene("U", R"({"objects": [{"name": "D", "components": [{"type": "Probe"}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");  // the first scene is the program's own: nobody is asked
  EXPECT_TRUE(files.asked.empty());
  w.loadScene("T");
  w.frame(0.02);
  w.frame(0.02);
  // Held: the old scene goes on ticking and the request stands.
  EXPECT_EQ(w.sceneName(), "S");
  EXPECT_EQ(w.pendingScene(), "T");
  EXPECT_EQ(files.asked, (std::vector<std::string>{"T", "T"}));
  EXPECT_NE(w.find("A"), nullptr);
  const size_t updates = env.lines("A:update").size();
  w.frame(0.02);
  EXPECT_EQ(env.lines("A:update").size(), updates + 1);
  // A later request takes the held one's place, as it would have the same frame.
  w.loadScene("U");
  files.in = {"U"};
  w.frame(0.02);
  EXPECT_EQ(w.sceneName(), "U");
  EXPECT_TRUE(w.pendingScene().empty());
  EXPECT_EQ(w.find("A"), nullptr);
  EXPECT_NE(w.find("D"), nullptr);
}

TEST(FrameOrder, InactiveObjectsWakeWhenFirstActivated) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "Off", "active": false, "components": [{"type": "Probe"}],
     "children": [{"name": "Kid", "components": [{"type": "Probe"}]}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  w.frame(0.02);
  EXPECT_TRUE(env.lines().empty());
  // findAny is needed because find skips inactive objects. Activation wakes the parent and then
  // the child inside this call, before another frame runs; their start hooks wait for the next
  // frame.
  w.findAny("Off")->setActive(true);
  EXPECT_EQ(env.lines(),
            (std::vector<std::string>{"Off:awake", "Off:onEnable", "Kid:awake", "Kid:onEnable"}));
  w.frame(0.02);
  EXPECT_EQ(env.lines(":start").size(), 0u);
  EXPECT_EQ(env.lines("Off:start").size(), 1u);
  EXPECT_EQ(env.lines("Kid:start").size(), 1u);
  // Switching off and on again repeats onEnable, giving two in total, but must not repeat awake or
  // start.
  w.findAny("Off")->setActive(false);
  w.findAny("Off")->setActive(true);
  w.frame(0.02);
  EXPECT_EQ(env.lines("Off:awake").size(), 1u) << "awake only once";
  EXPECT_EQ(env.lines("Off:start").size(), 1u) << "start only once";
  EXPECT_EQ(env.lines("Off:onEnable").size(), 2u);
}

// Switches another object off (or on) from its own tick, in the phase it is told.
class Switcher : public engine::Component {
 public:
  void fixedUpdate() override {
    if (inFixed) target->setActive(on);
  }
  void update() override {
    if (!inFixed) target->setActive(on);
  }
  engine::GameObject* target = nullptr;
  bool inFixed = true;
  bool on = false;
};

// An object switched off by an earlier component of the same phase is skipped in that phase,
// its children too; switched back on, it ticks again from the next time the phase begins.
TEST(FrameOrder, AnObjectSwitchedOffMidPhaseIsSkippedForTheRestOfIt) {
  for (bool inFixed : {true, false}) {
    Env env;
    env.scene("S", R"({"objects": [
      {"name": "A"},
      {"name": "B", "components": [{"type": "Probe", "settings": {"logTicks": true}}],
       "children": [{"name": "C", "components": [{"type": "Probe", "settings": {"logTicks": true}}]}]}]})");
    auto& w = env.w();
    w.loadSceneNow("S");
    w.frame(0.02);
    auto& s = w.find("A")->addComponent<Switcher>();
    s.target = w.find("B");
    s.inFixed = inFixed;
    w.frame(0.02);  // the switcher starts, then switches B off in its first tick
    const std::string phase = inFixed ? "fixed" : "update";
    for (const char* name : {"B", "C"})
      EXPECT_EQ(env.lines(std::string(name) + ":" + phase).size(), 1u) << name << " in " << phase;
    s.on = true;
    w.frame(0.02);  // on again after the phase copied its list: not in this one
    w.frame(0.02);
    for (const char* name : {"B", "C"})
      EXPECT_EQ(env.lines(std::string(name) + ":" + phase).size(), 2u) << name << " in " << phase;
  }
}

// A hook that throws is logged and disables its component; the rest of the frame goes on.
TEST(FrameOrder, AThrowingHookDisablesOnlyItsComponent) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "A", "components": [{"type": "Thrower", "settings": {"throwIn": "start"}}]},
    {"name": "B", "components": [{"type": "Probe", "settings": {"logTicks": true}}]},
    {"name": "C", "components": [{"type": "Thrower", "settings": {"throwIn": "fixedUpdate"}}]},
    {"name": "D", "components": [{"type": "Thrower", "settings": {"throwIn": "update"}}]},
    {"name": "E", "components": [{"type": "Probe", "settings": {"logTicks": true}}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  EXPECT_NO_THROW(w.frame(0.02));
  EXPECT_NO_THROW(w.frame(0.02));
  // B comes after the object that fails in start, and E after those that fail in fixedUpdate and
  // update, so full counts over two frames show that a throw does not cut the phase short.
  for (const char* name : {"B", "E"}) {
    std::string n = name;
    EXPECT_EQ(env.lines(n + ":start").size(), 1u) << name;
    EXPECT_EQ(env.lines(n + ":fixed").size(), 2u) << name;
    EXPECT_EQ(env.lines(n + ":update").size(), 2u) << name;
  }
  struct Case {
    const char* name;
    const char* hook;
    int calls;  // start, then each tick until the throw
  } cases[] = {{"A", "start", 1}, {"C", "fixedUpdate", 2}, {"D", "update", 3}};
  for (auto& c : cases) {
    auto* t = w.findAny(c.name)->getComponent<enginetest::Thrower>();
    EXPECT_FALSE(t->enabled()) << c.name;
    // D counts start, fixedUpdate and the update that throws, which makes 3. The second frame adds
    // nothing, because the component is disabled by then.
    EXPECT_EQ(t->calls, c.calls) << c.name;
    EXPECT_EQ(env.lines(std::string(c.name) + ":onDisable").size(), 1u) << c.name;
    std::string logged = std::string("Thrower on '") + c.name + "': " + c.hook + " failed";
    EXPECT_EQ(env.lines(logged).size(), 1u) << logged;
  }
}

}  // namespace
