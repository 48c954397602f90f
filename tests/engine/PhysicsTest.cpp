/*
 * Checks trigger reports, gravity and where presses go. The trigger tests place colliders so that
 * they overlap, part or pass each other, run frames of 0.02 seconds, and count the enter and exit
 * lines that Probe writes. Env keeps the lines of the whole test, so later counts include earlier
 * ones. Reports need a body on at least one side, and a gravityScale of 0 keeps such a body from
 * falling away.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "Probes.h"

using enginetest::Env;

namespace {

// A ball moves right across a box turned 45 degrees and scaled; the trigger reports come once each.
TEST(Physics, CircleAgainstRotatedScaledBoxEntersOnceAndExitsOnce) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "Ball", "position": [-3, 0, 0], "components": [
      {"type": "CircleCollider2D", "settings": {"radius": 0.25}},
      {"type": "Rigidbody2D", "settings": {"gravityScale": 0, "velocity": [5, 0]}},
      {"type": "Probe"}]},
    {"name": "Box", "rotation": [0, 0, 45], "scale": [2, 0.5, 1], "components": [
      {"type": "BoxCollider2D", "settings": {"size": [1, 1]}}, {"type": "Probe"}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  // 60 frames of 0.02 at speed 5 carry the ball 6 units, from -3 to 3, which takes it right across
  // the box.
  for (int i = 0; i < 60; ++i) w.frame(0.02);
  EXPECT_EQ(env.lines("Ball:enter Box").size(), 1u);
  EXPECT_EQ(env.lines("Box:enter Ball").size(), 1u);
  EXPECT_EQ(env.lines("Ball:exit Box").size(), 1u);
  EXPECT_EQ(env.lines("Box:exit Ball").size(), 1u);
  EXPECT_GT(w.find("Ball")->transform.position().x, 2.0f);
}

TEST(Physics, RotationDecidesWhetherACornerIsTouched) {
  // A circle just beyond the unrotated box's side lies inside the rotated box's corner.
  for (float angle : {0.0f, 45.0f}) {
    Env env;
    std::string rot = std::to_string(angle);
    // The circle's near edge is at 0.8 - 0.1 = 0.7. The unrotated side ends at 0.5, while the
    // corner at 45 degrees reaches 0.707, so only the second case overlaps.
    env.scene("S", R"({"objects": [
      {"name": "Ball", "position": [0.8, 0, 0], "components": [
        {"type": "CircleCollider2D", "settings": {"radius": 0.1}},
        {"type": "Rigidbody2D", "settings": {"gravityScale": 0}}, {"type": "Probe"}]},
      {"name": "Box", "rotation": [0, 0, )" +
                       rot + R"(], "components": [
        {"type": "BoxCollider2D", "settings": {"size": [1, 1]}}]}]})");
    env.w().loadSceneNow("S");
    env.w().frame(0.02);
    EXPECT_EQ(env.lines("Ball:enter Box").size(), angle == 0.0f ? 0u : 1u) << "angle " << angle;
  }
}

TEST(Physics, NoReportsWhenNeitherObjectHasABody) {
  Env env;
  // Both circles sit at the origin and overlap fully, so only the missing bodies can keep the log
  // empty.
  env.scene("S", R"({"objects": [
    {"name": "A", "components": [{"type": "CircleCollider2D"}, {"type": "Probe"}]},
    {"name": "B", "components": [{"type": "CircleCollider2D"}, {"type": "Probe"}]}]})");
  env.w().loadSceneNow("S");
  for (int i = 0; i < 5; ++i) env.w().frame(0.02);
  EXPECT_TRUE(env.lines("A:enter").empty());
  EXPECT_TRUE(env.lines("B:enter").empty());
}

// Enough colliders for the broad phase's tree: a ball runs along a row of 60 boxes while a second
// ball sits still among them; each box is entered and left once, and boxes never report each other.
TEST(Physics, ARowOfManyCollidersReportsEachOverlapOnce) {
  Env env;
  std::string objects = R"({"name": "Ball", "position": [-1, 0, 0], "components": [
      {"type": "CircleCollider2D", "settings": {"radius": 0.2}},
      {"type": "Rigidbody2D", "settings": {"gravityScale": 0, "velocity": [20, 0]}}, {"type": "Probe"}]},
    {"name": "Still", "position": [10, 0, 0], "components": [
      {"type": "CircleCollider2D", "settings": {"radius": 0.2}},
      {"type": "Rigidbody2D", "settings": {"gravityScale": 0}}, {"type": "Probe"}]})";
  for (int i = 0; i < 60; ++i)
    objects += R"(, {"name": "Box)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i) +
               R"(, 0, 0], "components": [{"type": "BoxCollider2D", "settings": {"size": [0.5, 0.5]}},
                 {"type": "Probe"}]})";
  env.scene("S", R"({"objects": [)" + objects + "]}");
  env.w().loadSceneNow("S");
  // The ball moves 0.4 a frame and touches a box while their centres are less than 0.45 apart, a
  // stretch of 0.9, so no box is jumped over. After 200 frames it is at 79, well past the last box
  // at 59.
  for (int i = 0; i < 200; ++i) env.w().frame(0.02);
  EXPECT_GT(env.w().find("Ball")->transform.position().x, 62.0f);
  // The text stops at Box, so it matches all sixty names.
  EXPECT_EQ(env.lines("Ball:enter Box").size(), 60u);
  EXPECT_EQ(env.lines("Ball:exit Box").size(), 60u);
  EXPECT_EQ(env.lines("Box7:enter Ball").size(), 1u);
  // Boxes are 1 apart and 0.5 wide, so Still touches Box10 alone and, at rest, never leaves it.
  EXPECT_EQ(env.lines("Still:enter Box10").size(), 1u);
  EXPECT_TRUE(env.lines("Still:exit Box").empty());
  EXPECT_EQ(env.lines("Ball:enter Still").size(), 1u);
  for (auto& l : env.lines("Box"))
    EXPECT_TRUE(l.find("enter Box") == std::string::npos && l.find("exit Box") == std::string::npos) << l;
}

TEST(Physics, TriggersReachOnlyEnabledComponents) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "Ball", "components": [{"type": "CircleCollider2D"},
      {"type": "Rigidbody2D", "settings": {"gravityScale": 0}},
      {"type": "Probe"}, {"type": "Probe", "enabled": false}]},
    {"name": "Box", "components": [{"type": "BoxCollider2D"}, {"type": "Probe", "enabled": false}]}]})");
  env.w().loadSceneNow("S");
  env.w().frame(0.02);
  // Ball has two probes and one is disabled; two lines would mean the disabled one was called.
  EXPECT_EQ(env.lines("Ball:enter Box").size(), 1u);
  EXPECT_TRUE(env.lines("Box:enter").empty());
  // Box has no body and is moved by its transform, yet the next tick must see that it left.
  env.w().find("Box")->transform.setPosition(5, 0, 0);
  env.w().frame(0.02);
  EXPECT_EQ(env.lines("Ball:exit Box").size(), 1u);
  EXPECT_TRUE(env.lines("Box:exit").empty());
}

// Whether a collider has a body to ride on follows the tree: moved under an object with a body,
// moved away from it, and given a body of its own, each takes effect at the next tick.
TEST(Physics, TheBodyAColliderRidesOnFollowsMovesAndAddedBodies) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "Carrier", "position": [10, 0, 0], "components": [
      {"type": "Rigidbody2D", "settings": {"gravityScale": 0}}]},
    {"name": "Rider", "components": [{"type": "CircleCollider2D"}, {"type": "Probe"}]},
    {"name": "Post", "components": [{"type": "BoxCollider2D"}, {"type": "Probe"}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  w.frame(0.02);
  EXPECT_TRUE(env.lines("Rider:enter").empty()) << "neither has a body yet";
  engine::GameObject* rider = w.find("Rider");
  // Reparenting keeps the rider's world position: it stays on Post at the origin although Carrier
  // is at 10.
  rider->setParent(w.find("Carrier"));
  w.frame(0.02);
  EXPECT_EQ(env.lines("Rider:enter Post").size(), 1u) << "on the carrier's body";
  rider->setParent(nullptr);
  w.frame(0.02);
  // Nothing has moved; losing the only body is enough to end the contact.
  EXPECT_EQ(env.lines("Rider:exit Post").size(), 1u) << "off the carrier, no body again";
  // Without gravityScale 0 the new body would start to fall.
  rider->addComponent<engine::Rigidbody2D>().gravityScale = 0;
  w.frame(0.02);
  EXPECT_EQ(env.lines("Rider:enter Post").size(), 2u) << "a body of its own";
  EXPECT_EQ(env.lines("Post:enter Rider").size(), 2u);
}

TEST(Physics, GravityPullsBodiesDownBySemiImplicitEuler) {
  Env env;
  env.scene("S", R"({"objects": [{"name": "Drop", "components": [{"type": "Rigidbody2D"}]}]})");
  env.w().loadSceneNow("S");
  env.w().frame(0.02);
  auto* body = env.w().find("Drop")->getComponent<engine::Rigidbody2D>();
  // Velocity changes first, to -0.1962, and the position then moves by that new velocity times
  // 0.02, about -0.0039. Moving first would leave the drop at 0 after one frame.
  EXPECT_NEAR(body->velocity.y, -9.81f * 0.02f, 1e-5);
  EXPECT_NEAR(env.w().find("Drop")->transform.position().y, -9.81f * 0.02f * 0.02f, 1e-6);
}

TEST(Presses, GoToTheTopmostObjectWithAHandler) {
  Env env;
  env.write("sorting_layers.json", R"({"layers": ["Default", "Back", "Front"]})");
  env.scene("S", R"({"objects": [
    {"name": "Low", "components": [{"type": "CircleCollider2D", "settings": {"radius": 1}},
                                   {"type": "SpriteRenderer", "settings": {"sortingLayer": "Back"}}, {"type": "Pressable"}]},
    {"name": "High", "components": [{"type": "CircleCollider2D", "settings": {"radius": 1}},
                                    {"type": "SpriteRenderer", "settings": {"sortingLayer": "Front"}}, {"type": "Pressable"}]},
    {"name": "Cover", "components": [{"type": "BoxCollider2D", "settings": {"size": [5, 5]}},
                                     {"type": "SpriteRenderer", "settings": {"sortingLayer": "Front", "sortingOrder": 9}}]}]})");
  // The layer list is read when a world is made, so this test makes its own.
  engine::WorldOptions o;
  o.assetRoots = {env.dir};
  o.echoLog = false;
  engine::World w(platform::Services{}, o);
  w.loadSceneNow("S");
  w.frame(0.02);
  // Front is the last layer, so High lies over Low; Cover is above both through its order 9.
  w.pointerDown({0, 0});
  w.frame(0.02);
  EXPECT_EQ(w.lastPressTarget(), "High") << "the cover has no handler, so the press goes below it";
  w.find("High")->setActive(false);
  // (0.5, 0) is still within both circles of radius 1, so only High being inactive sends the press
  // to Low.
  w.pointerDown({0.5f, 0});
  w.frame(0.02);
  EXPECT_EQ(w.lastPressTarget(), "Low");
  // Cover reaches 2.5 from the centre and the circles 1, so (3, 3) hits nothing, and the previous
  // target must be cleared.
  w.pointerDown({3, 3});
  w.frame(0.02);
  EXPECT_EQ(w.lastPressTarget(), "");
  // Of the three presses, the first went to High and the last to nothing.
  EXPECT_EQ(w.find("Low")->getComponent<enginetest::Pressable>()->presses, 1);
}

// Same layer and order: the later object in scene order, a child after its parent, takes it.
TEST(Presses, ATieGoesToTheLaterObjectInSceneOrder) {
  Env env;
  const char* press = R"({"type": "CircleCollider2D", "settings": {"radius": 1}}, {"type": "Pressable"})";
  env.scene("S", std::string(R"({"objects": [{"name": "First", "components": [)") + press +
                     R"(]}, {"name": "Parent", "components": [)" + press +
                     R"(], "children": [{"name": "Child", "components": [)" + press + R"(]}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  w.frame(0.02);
  // The names run from last to first in scene order; switching each winner off uncovers the next.
  // Child must go before Parent, since an inactive parent would take its child out too.
  for (const char* expected : {"Child", "Parent", "First"}) {
    w.pointerDown({0, 0});
    w.frame(0.02);
    EXPECT_EQ(w.lastPressTarget(), expected);
    w.find(expected)->setActive(false);
  }
}

}  // namespace
