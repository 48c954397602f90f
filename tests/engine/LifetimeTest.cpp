// Destroyed objects are freed at the end of their frame, and nothing the world keeps names them after.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "Probes.h"

using enginetest::Env;
using enginetest::Probe;

namespace {

int freed = 0;  // components destroyed by their object's end, across the tests of this file

class Counted : public engine::Component {
 public:
  ~Counted() override { ++freed; }
};
ENGINE_COMPONENT(Counted)

// Waits for ever; the frame's end shows when it was freed.
struct FrameWitness {
  ~FrameWitness() { ++freed; }
};
class Waiter : public engine::Component {
 public:
  void start() override { startRoutine(wait()); }
  engine::Routine wait() {
    FrameWitness w;
    for (;;) co_await engine::seconds(1.0f);
  }
};
ENGINE_COMPONENT(Waiter)

// A shower of copies, each destroyed a few frames after it is made, frees them as it goes.
TEST(Lifetime, DestroyedObjectsAreFreedAtTheEndOfTheirFrame) {
  Env env;
  env.scene("S", R"({"objects": [{"name": "Leaf", "components": [{"type": "Counted"}, {"type": "Waiter"},
      {"type": "CircleCollider2D"}, {"type": "Rigidbody2D", "settings": {"gravityScale": 0}}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  w.frame(0.02);
  freed = 0;
  std::vector<engine::GameObject*> copies;
  for (int i = 0; i < 400; ++i) {
    copies.push_back(w.clone(*w.find("Leaf")));
    if (copies.size() > 3) {
      w.destroy(copies.front());
      copies.erase(copies.begin());
    }
    int before = freed;
    w.frame(0.02);
    if (i > 3) {
      EXPECT_EQ(freed - before, 2) << "frame " << i << ": the component and its routine's frame";
    }
  }
  EXPECT_EQ(freed, 2 * (400 - 3));
  ASSERT_NE(w.find("Leaf"), nullptr) << "the source stays";
}

// What a component keeps of an object after its end is only compared: the world answers alone.
TEST(Lifetime, AFreedObjectReadsDeadThroughEveryRecordThatNamedIt) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "Keeper", "components": [{"type": "Probe"}]},
    {"name": "Gone", "components": [{"type": "Probe"}, {"type": "CircleCollider2D", "settings": {"radius": 1}},
      {"type": "Rigidbody2D", "settings": {"gravityScale": 0}}]},
    {"name": "Area", "components": [{"type": "BoxCollider2D", "settings": {"size": [4, 4]}}, {"type": "Probe"}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  w.frame(0.02);
  ASSERT_EQ(env.lines("Area:enter Gone").size(), 1u);
  engine::GameObject* gone = w.find("Gone");
  const uint64_t goneId = gone->id();
  const engine::Component* goneProbe = gone->getComponent<Probe>();
  auto* keeper = w.find("Keeper")->getComponent<Probe>();
  keeper->other = gone;
  w.destroy(gone, 0.5f);  // a delayed destroy of what is freed before it comes due
  w.destroy(gone);
  EXPECT_TRUE(w.alive(gone)) << "alive until the end of the frame";
  w.frame(0.02);
  EXPECT_FALSE(w.alive(gone));
  EXPECT_FALSE(w.alive(goneProbe));
  nlohmann::json dumped;
  engine::Fields f(engine::Fields::Mode::Dump, &dumped, "Keeper");
  f.world = &w;
  keeper->describe(f);
  EXPECT_TRUE(dumped["other"].is_null()) << dumped.dump();
  // A new object may take the freed address; the id tells the two apart.
  engine::GameObject& next = w.createObject("Next");
  EXPECT_FALSE(w.alive(gone, goneId));
  EXPECT_TRUE(w.alive(&next, next.id()));
  for (int i = 0; i < 40; ++i) w.frame(0.02);
  EXPECT_TRUE(env.lines("Area:exit").empty()) << "a freed collider leaves no contact behind";
  EXPECT_EQ(env.lines("Gone:onDestroy").size(), 1u);
}

}  // namespace
