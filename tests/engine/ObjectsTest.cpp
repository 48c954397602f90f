/*
 * Checks how a world finds, keeps, clones, places and draws its objects. Most tests load a small
 * JSON scene into an Env's world, change something through the world or a component, and look
 * again. Destroying an object and loadScene are checked after a further frame, while loadSceneNow,
 * clone and setPosition show their result at once. Solo supplies a component that is looked up
 * through whichever world is current.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "Probes.h"

using enginetest::Env;
using enginetest::Probe;

namespace {

// Carries a flag that lets its object outlive a scene and a number that shows whether it is still
// the same component. instance() takes no world, so its answer depends on the one that is current.
class Solo : public engine::Component {
 public:
  static Solo* instance() { return engine::instanceOf<Solo>(); }
  void awake() override {
    // awake runs with the settings already in place, so a scene that sets keep to true marks the
    // object while it loads.
    if (keep) world().keepAcrossScenes(&gameObject());
  }
  void describe(engine::Fields& f) override {
    f.field("keep", keep);
    f.field("count", count);
  }
  bool keep = false;
  int count = 0;
};
ENGINE_COMPONENT(Solo)

TEST(Objects, FindSeesActiveObjectsOnlyInSceneOrder) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "X", "tag": "T"},
    {"name": "Hidden", "tag": "T", "active": false, "children": [{"name": "Inner", "tag": "T"}]},
    {"name": "Y", "tag": "T", "children": [{"name": "X", "tag": "T"}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  EXPECT_EQ(w.find("Hidden"), nullptr);
  EXPECT_EQ(w.find("Inner"), nullptr) << "a child of an inactive object is inactive in the hierarchy";
  EXPECT_NE(w.findAny("Hidden"), nullptr);
  EXPECT_EQ(w.findAny("Hidden")->child(0)->name, "Inner") << "children are reached by index, active or not";
  auto all = w.findAllWithTag("T");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->name, "X");
  EXPECT_EQ(all[1]->name, "Y");
  // The second X is told from the first by its parent, and it comes after Y because a parent
  // precedes its children.
  EXPECT_EQ(all[2]->parent()->name, "Y");
  // Two active objects are named X; find returns the earlier one.
  EXPECT_EQ(w.find("X"), all[0]);
}

TEST(Objects, KeptObjectsSurviveASceneLoadWithTheirFields) {
  Env env;
  env.scene("A",
            R"({"objects": [{"name": "Keeper", "components": [{"type": "Solo", "settings": {"keep": true}}]},
                                 {"name": "Local"}]})");
  env.scene("B", R"({"objects": [{"name": "Other"}]})");
  auto& w = env.w();
  w.loadSceneNow("A");
  w.frame(0.02);
  // 7 differs from the default 0, so a Solo rebuilt instead of carried over would show.
  Solo::instance()->count = 7;
  w.loadScene("B");
  w.frame(0.02);
  EXPECT_EQ(w.sceneName(), "B");
  EXPECT_EQ(w.find("Local"), nullptr);
  ASSERT_NE(w.find("Keeper"), nullptr);
  EXPECT_EQ(Solo::instance()->count, 7);
  EXPECT_NE(w.find("Other"), nullptr);
}

TEST(Objects, InstanceFindsCachesAndForgets) {
  Env env;
  env.scene("A", R"({"objects": [{"name": "One", "components": [{"type": "Solo"}]},
                                 {"name": "Two", "components": [{"type": "Solo"}]}]})");
  auto& w = env.w();
  w.loadSceneNow("A");
  Solo* first = Solo::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->gameObject(), w.find("One"));
  w.destroy(w.find("One"));
  EXPECT_EQ(Solo::instance(), first) << "cached until the object is really gone";
  // The end of the frame frees One, and the next lookup must search again and not hand out the
  // dead pointer.
  w.frame(0.02);
  ASSERT_NE(Solo::instance(), nullptr);
  EXPECT_EQ(Solo::instance()->gameObject().name, "Two");
  w.destroy(w.find("Two"));
  w.frame(0.02);
  EXPECT_EQ(Solo::instance(), nullptr) << "never creates one";
}

TEST(Objects, InstanceCachesArePerWorld) {
  // Both worlds hold a Solo at the same time. A cache kept once per type would still answer InA
  // after the second switch.
  Env a, b;
  a.scene("S", R"({"objects": [{"name": "InA", "components": [{"type": "Solo"}]}]})");
  b.scene("S", R"({"objects": [{"name": "InB", "components": [{"type": "Solo"}]}]})");
  a.w().loadSceneNow("S");
  b.w().loadSceneNow("S");
  a.w().makeCurrent();
  EXPECT_EQ(Solo::instance()->gameObject().name, "InA");
  b.w().makeCurrent();
  EXPECT_EQ(Solo::instance()->gameObject().name, "InB");
}

// The running world is restored exactly after each call, and is never one that is gone.
TEST(Objects, TheCurrentWorldIsNeverOneThatIsGone) {
  engine::WorldOptions o;
  o.echoLog = false;
  auto a = std::make_unique<engine::World>(platform::Services{}, o);
  auto b = std::make_unique<engine::World>(platform::Services{}, o);
  EXPECT_EQ(engine::World::current(), b.get());
  b->frame(0.02);
  b.reset();
  // Ending the current world leaves none current; it does not fall back to a, which still lives.
  EXPECT_EQ(engine::World::current(), nullptr);
  a->frame(0.02);
  EXPECT_EQ(engine::World::current(), nullptr) << "a frame restores what was current before it";
  a->makeCurrent();
  a->frame(0.02);
  EXPECT_EQ(engine::World::current(), a.get());
  a.reset();
  EXPECT_EQ(engine::World::current(), nullptr);
}

TEST(Objects, WorldPositionsComposeThroughParents) {
  Env env;
  env.scene("S",
            R"({"objects": [{"name": "P", "position": [1, 2, 0], "rotation": [0, 0, 90], "scale": [2, 2, 1],
                                  "children": [{"name": "C", "position": [1, 0, 0]}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  // The child's local (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2) and moved by the
  // parent's (1, 2), which gives (1, 4).
  auto pos = w.find("C")->transform.position();
  EXPECT_NEAR(pos.x, 1, 1e-5);
  EXPECT_NEAR(pos.y, 4, 1e-5);
  // setPosition takes a world position, so it has to undo the parent's move, turn and scale to
  // find the local one.
  w.find("C")->transform.setPosition({0, 0, 0});
  auto back = w.find("C")->transform.position();
  EXPECT_NEAR(back.x, 0, 1e-5);
  EXPECT_NEAR(back.y, 0, 1e-5);
}

TEST(Objects, ACloneCopiesFieldsAndChildrenAndPointsInsideReferencesAtTheCopies) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "Src", "components": [{"type": "Probe", "settings": {"value": 5, "other": "Src/Part"}},
                                   {"type": "SpriteRenderer", "settings": {"sortingLayer": "Egg", "color": [0, 0, 0, 1]}}],
     "children": [{"name": "Part"}]},
    {"name": "Far"}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  auto* src = w.find("Src");
  // Changed after the load from the 5 in the scene, so a copy built from the scene's settings
  // would fail the check for 9.
  src->getComponent<Probe>()->value = 9;
  auto* copy = w.clone(*src);
  ASSERT_NE(copy, src);
  auto* p = copy->getComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->value, 9);
  ASSERT_EQ(copy->childCount(), 1u);
  // other names Src/Part, which lies inside the cloned tree, so the copy must point at its own
  // Part and not at the source's.
  EXPECT_EQ(p->other, copy->child(0));
  EXPECT_EQ(copy->getComponent<engine::SpriteRenderer>()->color, engine::Color(0, 0, 0, 1));
  EXPECT_EQ(copy->getComponent<engine::SpriteRenderer>()->sortingLayer, "Egg");
  // One line comes from the load and one from the clone, which shares the source's name; no frame
  // has run, so the clone woke inside the call.
  EXPECT_EQ(env.lines("Src:awake").size(), 2u) << "the copy wakes like a new object";
}

TEST(Objects, ColoursCompareExactly) {
  EXPECT_EQ(engine::Color::rgba8(255, 255, 255, 255).r, 1.0f);
  EXPECT_NE(engine::Color::rgba8(254, 255, 255, 255).r, 1.0f);
  EXPECT_EQ(engine::Color::rgba8(70, 70, 70, 255), engine::Color::rgba8(70, 70, 70));
}

TEST(Objects, RandomDrawsStayInTheirRangesAndRepeatForASeed) {
  engine::Random a(42), b(42);
  bool sawLo = false;
  for (int i = 0; i < 20000; ++i) {
    float v = a.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    int k = a.range(3, 7);
    ASSERT_GE(k, 3);
    ASSERT_LT(k, 7);
    sawLo |= k == 3;
    EXPECT_EQ(b.value(), v);
    // Drawn only to keep b level with a; without it the next value() would come from another point
    // of the sequence.
    b.range(3, 7);
  }
  // The range checks alone would accept a generator that never gives 3.
  EXPECT_TRUE(sawLo);
  EXPECT_EQ(a.range(5, 5), 5) << "an empty range gives its lower bound";
}

}  // namespace

namespace {

// A half turn about y mirrors a picture and its children, as a 2D game uses it.
TEST(Objects, AHalfTurnAboutYMirrors) {
  Env env;
  env.scene("S", R"({"objects": [{"name": "Bird", "position": [1, 0, 0], "rotation": [0, 180, 30],
                                  "children": [{"name": "Wing", "position": [1, 0, 0], "rotation": [0, 0, 10]}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  auto* bird = w.find("Bird");
  auto* wing = w.find("Wing");
  EXPECT_LT(bird->transform.lossyScale().x, 0.0f);
  EXPECT_GT(bird->transform.lossyScale().y, 0.0f);
  // The mirror reverses the turn about z: 30 reads as -30, and the child's further 10 makes -40.
  EXPECT_NEAR(bird->transform.rotationZ(), -30.0f, 1e-4);
  EXPECT_NEAR(wing->transform.rotationZ(), -40.0f, 1e-4);
  // The wing's local (1, 0) turned by 30 degrees is (0.866, 0.5); the mirror makes it (-0.866,
  // 0.5), and adding the bird's (1, 0) gives (0.134, 0.5).
  auto p = wing->transform.position();
  EXPECT_NEAR(p.x, 1 - std::cos(30 * engine::kDegToRad), 1e-4)
      << "the child's x is mirrored about the parent";
  EXPECT_NEAR(p.y, std::sin(30 * engine::kDegToRad), 1e-4);
  wing->transform.setPosition({0, 0, 0});
  auto q = wing->transform.position();
  EXPECT_NEAR(q.x, 0, 1e-4);
  EXPECT_NEAR(q.y, 0, 1e-4);
  // Unparenting keeps the world position, and the mirror that came from the bird has to move into
  // the wing's own transform.
  wing->setParent(nullptr);
  EXPECT_NEAR(wing->transform.position().x, 0, 1e-4);
  EXPECT_LT(wing->transform.lossyScale().x, 0.0f) << "keeps looking mirrored once unparented";
}

// Whether a turn about z goes the other way depends on the mirrors of every parent above: two
// mirrors, one about y and one about x, cancel out.
TEST(Objects, MirrorsAboveAParentDecideWhichWayItsChildrenTurn) {
  Env env;
  env.scene("S", R"({"objects": [{"name": "Sky", "rotation": [0, 180, 0], "children": [
                                  {"name": "Bird", "rotation": [180, 0, 20], "children": [
                                    {"name": "Wing", "rotation": [0, 0, 10]}]}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  struct Case {
    const char* name;
    float rotation, scaleX, scaleY;
  };
  // Bird's own half turn about x reverses its 20 to -20, and Sky's half turn about y reverses it
  // back to 20. Wing sits under both, so its 10 adds up to 30, with both scale axes negative.
  for (const Case& c : {Case{"Sky", 0, -1, 1}, Case{"Bird", 20, -1, -1}, Case{"Wing", 30, -1, -1}}) {
    const auto& t = w.find(c.name)->transform;
    EXPECT_NEAR(t.rotationZ(), c.rotation, 1e-4) << c.name;
    EXPECT_FLOAT_EQ(t.lossyScale().x, c.scaleX) << c.name;
    EXPECT_FLOAT_EQ(t.lossyScale().y, c.scaleY) << c.name;
  }
}

// The one walk that colliders use gives what the three separate walks give, to the last bit, down a
// chain of turns, mirrors and odd scales (and past the depth it keeps on its stack).
TEST(Objects, APlacementIsTheThreeWalksInOne) {
  Env env;
  auto& w = env.w();
  engine::GameObject* parent = nullptr;
  std::vector<engine::GameObject*> chain;
  for (int i = 0; i < 20; ++i) {
    engine::GameObject& o = w.createObject("L" + std::to_string(i), parent);
    o.transform.localPosition = {0.3f * static_cast<float>(i) - 1.1f, 0.7f - 0.2f * static_cast<float>(i),
                                 0.1f};
    // Half turns about x fall on i = 3, 8, 13, 18 and about y on 1, 5, 9, 13, 17, so 13 has both.
    // Turns about z skip multiples of three.
    o.transform.localEulerAngles = {i % 5 == 3 ? 180.0f : 0.0f, i % 4 == 1 ? 180.0f : 0.0f,
                                    i % 3 == 0 ? 0.0f : 17.5f * static_cast<float>(i)};
    o.transform.localScale = {i % 2 ? 1.3f : 0.77f, i % 3 ? 0.9f : -1.1f, 1.0f};
    chain.push_back(&o);
    parent = &o;
  }
  const engine::Vec3 local{0.25f, -0.4f, 0};
  for (engine::GameObject* o : chain) {
    const engine::Transform& t = o->transform;
    engine::Transform::Placement p = t.placement(local);
    engine::Vec3 point = t.transformPoint(local), scale = t.lossyScale();
    // EXPECT_EQ allows no rounding difference, so a reordered sum or product in either path can
    // fail here.
    EXPECT_EQ(p.point.x, point.x) << o->name;
    EXPECT_EQ(p.point.y, point.y) << o->name;
    EXPECT_EQ(p.rotation, t.rotationZ()) << o->name;
    EXPECT_EQ(p.scale.x, scale.x) << o->name;
    EXPECT_EQ(p.scale.y, scale.y) << o->name;
  }
}

}  // namespace

// Back to front by layer, then order, then scene order; the particles of a system keep the order
// they have in it. Filling a list the caller keeps gives the same list and drops what it held.
TEST(Drawing, TheDrawListIsBackToFrontAndKeepsEachSystemsParticlesInOrder) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "Back", "components": [{"type": "TextLabel", "settings": {"text": "b", "sortingOrder": 5}}]},
    {"name": "Sparks", "components": [{"type": "ParticleSystem"}]},
    {"name": "Front", "components": [{"type": "TextLabel", "settings": {"text": "f", "sortingOrder": -1}}]},
    {"name": "Smoke", "components": [{"type": "ParticleSystem"}]},
    {"name": "Blank", "components": [{"type": "TextLabel", "settings": {"sortingOrder": -9}}]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  auto* sparks = w.find("Sparks")->getComponent<engine::ParticleSystem>();
  auto* smoke = w.find("Smoke")->getComponent<engine::ParticleSystem>();
  sparks->emit(100);
  smoke->emit(40);

  // Names and drawing order do not match: the object called Front has order -1 and is drawn first,
  // Back with 5 last, and the particles with no order set fall between. Blank has no text and
  // gives no entry, although its -9 would put it first. Particles are compared by address, so the
  // list must point into the system's own storage.
  std::vector<std::pair<std::string, const engine::Particle*>> want{{"Front", nullptr}};
  for (auto& p : sparks->particles()) want.push_back({"Sparks", &p});
  for (auto& p : smoke->particles()) want.push_back({"Smoke", &p});
  want.push_back({"Back", nullptr});
  auto seen = [](const std::vector<engine::Drawable>& list) {
    std::vector<std::pair<std::string, const engine::Particle*>> out;
    for (auto& d : list) out.push_back({d.object->name, d.particle});
    return out;
  };
  EXPECT_EQ(seen(w.drawList()), want);
  // Three stale entries; appending instead of replacing would give 145 items and not 142.
  std::vector<engine::Drawable> kept(3, w.drawList().front());
  w.drawList(kept);
  EXPECT_EQ(seen(kept), want);
}

// A renamed layer on a component, or a new list of layers, reorders the next draw list.
TEST(Drawing, TheDrawListFollowsLayerNamesAndTheListOfLayers) {
  Env env;
  env.scene("S", R"({"objects": [
    {"name": "A", "components": [{"type": "TextLabel", "settings": {"text": "a", "sortingLayer": "Front"}}]},
    {"name": "B", "components": [{"type": "TextLabel", "settings": {"text": "b", "sortingLayer": "Back"}}]}]})");
  auto& w = env.w();
  // Later names in the list are drawn over earlier ones, so B on Back precedes A on Front.
  w.layers().set({"Default", "Back", "Front"});
  w.loadSceneNow("S");
  auto names = [&] {
    std::string out;
    for (auto& d : w.drawList()) out += d.object->name;
    return out;
  };
  EXPECT_EQ(names(), "BA");
  // Only the field is written, with no call to tell the world, so drawList must notice the change
  // itself.
  w.find("A")->getComponent<engine::TextLabel>()->sortingLayer = "Default";
  EXPECT_EQ(names(), "AB");
  w.find("A")->getComponent<engine::TextLabel>()->sortingLayer = "Front";
  EXPECT_EQ(names(), "BA");
  w.layers().set({"Default", "Front", "Back"});
  EXPECT_EQ(names(), "AB");
}
