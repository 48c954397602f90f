#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "Probes.h"

using enginetest::Env;

namespace enginetest {

// Writes a preference named after the hook, then throws from it. `then` makes its first update
// switch itself off or destroy itself, so that onDisable and onDestroy come from inside a frame.
class HookThrower : public engine::Component {
 public:
  void awake() override { hit("awake"); }
  void onEnable() override { hit("onEnable"); }
  void start() override { hit("start"); }
  void fixedUpdate() override { hit("fixedUpdate"); }
  void update() override {
    if (then == "disable") setEnabled(false);
    if (then == "destroy") world().destroy(&gameObject());
    then.clear();
    hit("update");
  }
  void onPress() override { hit("onPress"); }
  bool onBack() override {
    hit("onBack");
    return false;
  }
  void onTriggerEnter(engine::Collider2D&) override { hit("onTriggerEnter"); }
  void onTriggerExit(engine::Collider2D&) override { hit("onTriggerExit"); }
  void onDisable() override { hit("onDisable"); }
  void onDestroy() override { hit("onDestroy"); }
  void describe(engine::Fields& f) override {
    ENGINE_FIELD(f, throwIn);
    ENGINE_FIELD(f, then);
  }
  void hit(const std::string& hook) {
    if (hook != throwIn) return;
    prefs().setInt(hook, 1);
    throw std::runtime_error("broken " + hook);
  }
  std::string throwIn, then;
};
ENGINE_COMPONENT(HookThrower)

// Overrides the per-tick hooks and the press, and calls the bases, which must change nothing.
class CallsTheBases : public engine::Component {
 public:
  void fixedUpdate() override {
    Component::fixedUpdate();
    ++fixedCalls;
  }
  void update() override {
    Component::update();
    ++updateCalls;
  }
  void onPress() override {
    Component::onPress();
    ++presses;
  }
  int fixedCalls = 0, updateCalls = 0, presses = 0;
};
ENGINE_COMPONENT(CallsTheBases)

}  // namespace enginetest

namespace {

// Every hook (the back key's too): the exception is logged, the game goes on, and what the hook wrote is
// committed.
TEST(HookGuard, AnExceptionFromAnyHookIsLoggedAndTheFrameGoesOnAndCommits) {
  struct Case {
    const char* hook;
    const char* then;
    bool staysEnabled;  // the per-frame hooks disable their component; the others do not
  };
  const Case cases[] = {
      {"awake", "", true},
      {"onEnable", "", true},
      {"start", "", false},
      {"fixedUpdate", "", false},
      {"update", "", false},
      {"onPress", "", true},
      {"onBack", "", true},
      {"onTriggerEnter", "", true},
      {"onTriggerExit", "", true},
      {"onDisable", "disable", false},
      {"onDestroy", "destroy", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook);
    auto backend = std::make_unique<platform::MemoryPreferencesBackend>();
    auto* store = backend.get();
    platform::Preferences prefs(std::move(backend));
    platform::Services s;
    s.prefs = &prefs;
    Env env(s);
    // T runs through the box and takes the press at the origin on its way.
    env.scene("S", std::string(R"({"objects": [
      {"name": "T", "position": [-0.3, 0, 0], "components": [
        {"type": "CircleCollider2D", "settings": {"radius": 0.5}},
        {"type": "Rigidbody2D", "settings": {"gravityScale": 0, "velocity": [10, 0]}},
        {"type": "HookThrower", "settings": {"throwIn": ")") +
                       c.hook + R"(", "then": ")" + c.then + R"("}}]},
      {"name": "Box", "position": [1.5, 0, 0], "components": [
        {"type": "BoxCollider2D", "settings": {"size": [0.5, 0.5]}}]},
      {"name": "B", "components": [{"type": "Probe", "settings": {"logTicks": true}}]}]})");
    auto& w = env.w();
    ASSERT_NO_THROW(w.loadSceneNow("S"));
    w.pointerDown({0, 0});
    for (int i = 0; i < 30; ++i) {
      if (i == 5) {
        ASSERT_NO_THROW(w.offerBack());
      }
      ASSERT_NO_THROW(w.frame(0.02));
    }

    EXPECT_EQ(env.lines(std::string("HookThrower on 'T': ") + c.hook + " failed").size(), 1u);
    EXPECT_EQ(env.lines("B:update").size(), 30u) << "the other components go on";
    ASSERT_TRUE(store->stored.count(c.hook)) << "the hook's write reached the store";
    EXPECT_EQ(store->stored[c.hook].i, 1);
    engine::GameObject* t = w.findAny("T");
    if (std::string(c.then) == "destroy") {
      EXPECT_EQ(t, nullptr);
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->getComponent<enginetest::HookThrower>()->enabled(), c.staysEnabled);
    }
  }
}

// Calling a base hook from an override keeps the component in the lists and its presses taken.
TEST(HookGuard, AnOverrideThatCallsTheBaseHookIsStillCalledEveryTime) {
  Env env;
  env.scene("S", R"({"objects": [{"name": "A", "components": [
    {"type": "CircleCollider2D", "settings": {"radius": 1}}, {"type": "CallsTheBases"}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  for (int i = 0; i < 10; ++i) {
    w.pointerDown({0, 0});
    w.frame(0.02);
  }
  auto* c = w.findAny("A")->getComponent<enginetest::CallsTheBases>();
  EXPECT_EQ(c->fixedCalls, 10);
  EXPECT_EQ(c->updateCalls, 10);
  EXPECT_EQ(c->presses, 10);
  EXPECT_EQ(w.lastPressTarget(), "A");

  // Added in code rather than loaded: the same.
  auto& added = w.createObject("Code").addComponent<enginetest::CallsTheBases>();
  for (int i = 0; i < 3; ++i) w.frame(0.02);
  EXPECT_EQ(added.updateCalls, 3);
  EXPECT_EQ(added.fixedCalls, 3);
}

}  // namespace
