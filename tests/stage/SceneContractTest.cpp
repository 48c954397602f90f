// The play scene and its templates hold every object name and tag that the code looks up.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "game/breaking_tools/Explosion.h"
#include "game/effects/Rotation.h"
#include "game/stage/Background.h"
#include "game/stage/CameraScript.h"
#include "game/stage/EggMovements.h"
#include "game/stage/ReloadStage.h"
#include "game/stage/TextDoubleVelocity.h"
#include "game/stage/WarningItemBreaker.h"
#include "stage/StageFixture.h"

namespace {

using nlohmann::json;
using testing_support::TestGame;

// What a scene file holds once its templates are merged in. The multi-containers keep duplicates,
// which lets the tests demand exactly one object of a name and count several components of one
// type. Objects are known by name only, so two with the same name share their entries.
struct Contents {
  std::multiset<std::string> names;
  std::multimap<std::string, std::string> tags;        // tag -> object
  std::multimap<std::string, std::string> components;  // object -> component type
};

// Reads a file of the source tree, with the path given without its extension. Parsing does not
// throw: a missing or malformed file gives a discarded value, which is no object, so a caller can
// test for it with is_object.
json readAsset(const std::string& path) {
  std::ifstream in(std::string(VANTRY_SOURCE_DIR) + "/assets/" + path + ".json");
  EXPECT_TRUE(in.good()) << path;
  return json::parse(in, nullptr, false);
}

// Walks a scene or template file the way the loader builds it, templates included.
void collect(const json& node, Contents& out, int depth = 0) {
  // Children of a template can use templates themselves. The limit ends the descent if such a
  // chain leads back to itself.
  ASSERT_LT(depth, 16);
  json merged = node;
  if (node.contains("template")) {
    json inner = readAsset(node["template"].get<std::string>());
    ASSERT_TRUE(inner.is_object()) << node["template"];
    // The first object of the template is the base on which the node's own entries are laid.
    merged = inner["objects"][0];
    for (auto& [k, v] : node.items())
      if (k == "components" || k == "children") {
        // Components and children are added to those of the template. A template with component A
        // used by a node with component B gives an object with both, A first. If the template has
        // no such list, push_back turns the new null entry into an array.
        for (auto& e : v) merged[k].push_back(e);
      } else if (k != "template") {
        // Other keys, such as name and tag, replace the template's value, so one template can
        // serve under many names.
        merged[k] = v;
      }
  }
  // An object without a name is recorded under the empty string, and below one without a tag as
  // "Untagged".
  std::string name = merged.value("name", "");
  out.names.insert(name);
  out.tags.insert({merged.value("tag", "Untagged"), name});
  for (auto& c : merged.value("components", json::array()))
    out.components.insert({name, c["type"].get<std::string>()});
  for (auto& ch : merged.value("children", json::array())) collect(ch, out, depth + 1);
}

// Gathers all top-level objects of a file, with their descendants, into one flat record. Where an
// object sits in the tree is lost, so the tests can ask whether it exists but not under which
// parent.
Contents contentsOf(const std::string& path) {
  Contents c;
  json doc = readAsset(path);
  for (auto& o : doc["objects"]) collect(o, c);
  return c;
}

// Looks through all components stored under the object's name. An unknown object gives an empty
// range and so false.
bool hasComponent(const Contents& c, const std::string& object, const std::string& type) {
  auto [lo, hi] = c.components.equal_range(object);
  for (auto it = lo; it != hi; ++it)
    if (it->second == type) return true;
  return false;
}

TEST(SceneContract, GameplayHoldsEveryObjectTheCodeFinds) {
  Contents scene = contentsOf("scenes/Gameplay");
  std::vector<std::string> names = {"BigEgg",
                                    "Animal",
                                    "PanelBlack",
                                    "Musics",
                                    "Animals",
                                    "ProgressBar",
                                    "CircleClickEgg",
                                    "ItemBreaker",
                                    "WarningItemBreaker",
                                    "ButtonPlay",
                                    "ButtonTrovary",
                                    "ButtonVote",
                                    "ButtonHome",
                                    "Panel",
                                    "Stage",
                                    "Cleared",
                                    "Nomes",
                                    "GameLevels",
                                    "GameCoins",
                                    "GameGems",
                                    "BigCoin",
                                    "BigGem",
                                    "Buttons",
                                    "SpawnLeaves",
                                    "ParticlesLeaves",
                                    "Folha",
                                    "Folhas",
                                    "MenuZbk",
                                    "MenuZbkSmall",
                                    "SoundsMenuZbk",
                                    "ButtonCloseMenuZbk",
                                    "greenBar",
                                    "imageBar",
                                    "NumberClicksEgg",
                                    "NumberClicksEgg1",
                                    "NumberClicksEgg2",
                                    "Object Collector Top",
                                    "Object Collector Left",
                                    "Object Collector Right",
                                    "Background Collector Left",
                                    "Background Collector Right",
                                    "ParticlesCoinsIni",
                                    "ParticlesCoinsEnd",
                                    "ParticlesGemsIni",
                                    "ParticlesGemsEnd",
                                    "ParticlesEgg",
                                    "CoinNumber5",
                                    "CoinDigits",
                                    "Main Camera"};
  for (int i = 1; i <= 5; ++i) {
    // The cracks come as two rows of five, plain and golden, with the same numbering from 1 to 5.
    names.push_back("Rachado" + std::to_string(i));
    names.push_back("RachadoGolden" + std::to_string(i));
  }
  // Four counters with four digits each, 16 names in all. The fifth coin digit has no counterpart
  // in the other counters and so stands in the list above.
  for (int i = 1; i <= 4; ++i)
    for (const char* d : {"StageNumber", "LevelNumber", "CoinNumber", "GemNumber"})
      names.push_back(d + std::to_string(i));
  for (int i = 1; i <= 6; ++i) names.push_back("Star" + std::to_string(i));
  // Numbers below ten carry a leading zero: "Egg01" to "Egg09", then "Egg10".
  for (int i = 1; i <= 10; ++i) names.push_back((i < 10 ? "Egg0" : "Egg") + std::to_string(i));
  // A count of 0 is a missing object, and a count of 2 leaves it open which of the two a lookup by
  // name would find.
  for (auto& n : names) EXPECT_EQ(scene.names.count(n), 1u) << "exactly one object named \"" << n << "\"";

  // Returns the distinct names of the objects with this tag. Objects that share a name count once,
  // so a size of 10 means ten differently named objects.
  auto tagged = [&](const std::string& tag) {
    std::set<std::string> out;
    auto [lo, hi] = scene.tags.equal_range(tag);
    for (auto it = lo; it != hi; ++it) out.insert(it->second);
    return out;
  };
  EXPECT_EQ(tagged("BigEgg"), std::set<std::string>{"BigEgg"});
  EXPECT_EQ(tagged("Effect").size(), 1u);
  EXPECT_EQ(tagged("Background"), std::set<std::string>{"Background"});
  EXPECT_EQ(tagged("Egg").size(), 10u);
  // The split between plain and red stars is left open: together they must be six, with at least
  // one red.
  EXPECT_EQ(tagged("Star").size() + tagged("StarRed").size(), 6u);
  EXPECT_FALSE(tagged("StarRed").empty());
  EXPECT_EQ(tagged("MainCamera"), std::set<std::string>{"Main Camera"});

  // Pairs of object and component type. An object may appear several times when it needs several
  // components, as "BigEgg" does with five.
  const std::pair<const char*, const char*> carries[] = {{"BigEgg", "BigEgg"},
                                                         {"BigEgg", "ReloadStage"},
                                                         {"BigEgg", "EggMovements"},
                                                         {"BigEgg", "Rigidbody2D"},
                                                         {"BigEgg", "CircleCollider2D"},
                                                         {"Animal", "Animal"},
                                                         {"Animal", "Shake"},
                                                         {"Animal", "ZoomMore"},
                                                         {"ItemBreaker", "ItemBreaker"},
                                                         {"ItemBreaker", "BoxCollider2D"},
                                                         {"ItemBreaker", "Rigidbody2D"},
                                                         {"CircleClickEgg", "CircleCollider2D"},
                                                         {"WarningItemBreaker", "WarningItemBreaker"},
                                                         {"Main Camera", "CameraScript"},
                                                         {"Background", "Background"},
                                                         {"GameCoins", "GameCoins"},
                                                         {"BigCoin", "BigCoin"},
                                                         {"greenBar", "ProgressBar"},
                                                         {"imageBar", "Zoom"},
                                                         {"SpawnLeaves", "Leaves"},
                                                         {"Nomes", "Nomes"},
                                                         {"PanelBlack", "PanelBlack"},
                                                         {"ButtonPlay", "ButtonPlay"},
                                                         {"ButtonHome", "ButtonHome"},
                                                         {"Background Collector Left", "BGCollector"},
                                                         {"Object Collector Top", "ObjectCollector"}};
  for (auto& [object, type] : carries)
    EXPECT_TRUE(hasComponent(scene, object, type)) << object << " " << type;
  for (int i = 1; i <= 10; ++i) {
    std::string egg = (i < 10 ? "Egg0" : "Egg") + std::to_string(i);
    EXPECT_TRUE(hasComponent(scene, egg, "SmallEgg") && hasComponent(scene, egg, "Animal")) << egg;
  }
  // The multimap has one entry per component, so several sources on the same object each count.
  auto musics = scene.components.equal_range("Musics");
  EXPECT_GE(std::distance(musics.first, musics.second), 12) << "the music table needs twelve sources";
}

// Every string of a file that names a picture or a sound.
void resourcePaths(const json& node, std::set<std::string>& out) {
  // Only values are examined, not the keys of an object. Numbers, booleans and null match neither
  // branch and are passed over, and the set keeps a path named twice only once.
  if (node.is_string()) {
    const std::string& v = node.get_ref<const std::string&>();
    // Calling rfind with position 0 can match only at the start, so this is a prefix test; a
    // string with "Sounds/" further in is not taken.
    if (v.rfind("Sprites/", 0) == 0 || v.rfind("Sounds/", 0) == 0) out.insert(v);
  } else if (node.is_structured()) {
    for (auto& e : node) resourcePaths(e, out);
  }
}

TEST(SceneContract, EveryPictureAndSoundTheSceneNamesIsGenerated) {
  std::set<std::string> paths;
  // The files are read as they stand, without following their template references, so each
  // template whose pictures and sounds matter has to be listed here.
  for (const char* f : {"scenes/Gameplay", "Prefabs/Gameplay/Explosion",
                        "Prefabs/Gameplay/TextDoubleVelocity", "Prefabs/ParticlesDifficulty"})
    resourcePaths(readAsset(f), paths);
  // And those the code builds: the tools, the backgrounds and the stage panel's backdrops.
  for (const char* tool : {"hand", "rubberHammer"}) paths.insert(std::string("Sprites/ItemBreaker/") + tool);
  // The suffixes of the background names in order, entry 0 for background 1. The order is part of
  // the data: moving an entry changes the file name expected for that number.
  const char* codes[] = {"AGLW", "AGL",  "AGLW", "AGL", "AGL",  "AGLW",  "AGLD", "AGLW", "AGLW",
                         "AS",   "AS",   "AGLI", "AGL", "AGL",  "AGLSW", "AGLS", "AGL",  "AS",
                         "AGL",  "AGLW", "AGL",  "AS",  "AGLD", "AGLW",  "AGL",  "ALS",  "AGLW",
                         "AGIL", "AGLW", "AGLW", "AGL", "S",    "AGL"};
  // The bound must equal the length of the table, 33, since a larger one would read past its end.
  for (int i = 1; i <= 33; ++i) {
    char name[32];
    // Pads the number to six digits: i = 1 gives "000001-AGLW" and i = 33 gives "000033-AGL". The
    // longest name has 12 characters, which fits the buffer.
    std::snprintf(name, sizeof name, "%06d-%s", i, codes[i - 1]);
    paths.insert(std::string("Sprites/Backgrounds/") + name);
  }
  // The pictures and sounds are looked for in the build tree, while the scene files above are read
  // from the source tree, so the assets have to be built before this test runs.
  const std::string root = std::string(VANTRY_BINARY_DIR) + "/assets/";
  // Guards against a walk that finds nothing. The two tools and 33 backgrounds make at most 35
  // paths, so at least 26 must come from the files themselves.
  EXPECT_GT(paths.size(), 60u);
  for (auto& path : paths) {
    // The set holds only the two prefixes, so a path that is not a sprite is a sound and gets
    // ".ogg".
    bool sprite = path.rfind("Sprites/", 0) == 0;
    EXPECT_TRUE(std::filesystem::exists(root + path + (sprite ? ".png" : ".ogg"))) << path;
  }
}

TEST(SceneContract, TheSceneAndTheTemplatesLoadAndWireUp) {
  TestGame g;
  g.step();
  ASSERT_TRUE(g.load("Gameplay"));
  // The references are checked after one step of the loaded scene, so that its scripts have had a
  // frame to run.
  g.step();
  auto& w = g.world();
  auto* egg = w.findAny("BigEgg")->getComponent<game::BigEgg>();
  ASSERT_NE(egg, nullptr);
  // Every reference of the stage controller found something.
  EXPECT_NE(egg->animalClass, nullptr);
  EXPECT_NE(egg->cameraClass, nullptr);
  EXPECT_NE(egg->backgroundClass, nullptr);
  EXPECT_NE(egg->itemBreakerClass, nullptr);
  EXPECT_NE(egg->warningItemBreakerClass, nullptr);
  EXPECT_NE(egg->reloadStageClass, nullptr);
  EXPECT_NE(egg->gameCoinsClass, nullptr);
  EXPECT_NE(egg->namesClass, nullptr);
  EXPECT_NE(egg->leavesClass, nullptr);
  EXPECT_NE(egg->progressBarClass, nullptr);
  EXPECT_NE(egg->panelCoinsGameplayClass, nullptr) << "the coins panel is made from its template";
  EXPECT_NE(egg->buttons, nullptr);
  EXPECT_NE(egg->gameGems, nullptr);
  EXPECT_NE(egg->coinNumber5, nullptr);
  EXPECT_EQ(egg->musics.size(), 12u);
  EXPECT_EQ(egg->sons.size(), 4u);
  EXPECT_EQ(egg->smallEggs.size(), 10u);
  // Of each group of digits only the last is checked here; the names of all of them are covered by
  // the first test of this suite.
  for (auto* d : {egg->stageNumber4, egg->levelNumber4, egg->coinNumber4, egg->numberClicksEgg2})
    EXPECT_NE(d, nullptr);
  for (auto* o : {egg->rachado5, egg->rachadoG5, egg->star6, egg->egg10, egg->collectorRight, egg->panel,
                  egg->menuZbk, egg->menuZbkSmall, egg->effect, egg->animalPai, egg->circleClickEgg})
    EXPECT_NE(o, nullptr);
  EXPECT_NE(egg->egg10Class, nullptr);
  // The size alone would also hold for ten null entries, so the next line looks at each one.
  EXPECT_EQ(w.findAny("BigEgg")->getComponent<game::ReloadStage>()->eggs.size(), 10u);
  for (auto* e : w.findAny("BigEgg")->getComponent<game::ReloadStage>()->eggs) EXPECT_NE(e, nullptr);

  // The starting state the controller relies on.
  EXPECT_NE(w.findAny("Panel")->transform.position().x, 0);
  EXPECT_EQ(w.findAny("BigEgg")->getComponent<engine::SpriteRenderer>()->sortingLayer, "Egg");
  for (auto* e : egg->smallEggs) EXPECT_EQ(e->getComponent<engine::SpriteRenderer>()->sortingLayer, "Egg");

  auto* explosion = w.instantiate("Prefabs/Gameplay/Explosion", engine::Vec3(1, 1, 0));
  ASSERT_NE(explosion, nullptr);
  EXPECT_NE(explosion->getComponent<game::Explosion>(), nullptr);
  EXPECT_NE(explosion->getComponent<engine::AudioSource>(), nullptr);
  // No position is passed, unlike for the explosion, so the height checked below has to come from
  // the template.
  auto* notice = w.instantiate("Prefabs/Gameplay/TextDoubleVelocity");
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(notice->getComponent<game::TextDoubleVelocity>(), nullptr);
  EXPECT_FLOAT_EQ(notice->transform.position().y, 5.92f);
  auto* sparkle = w.instantiate("Prefabs/ParticlesDifficulty", engine::Vec3(0, 0, 0));
  ASSERT_NE(sparkle, nullptr);
  // A sparkle without children would let the loop below pass without checking anything.
  ASSERT_GT(sparkle->childCount(), 0u);
  for (auto* child : sparkle->children()) {
    EXPECT_NE(child->getComponent<game::Rotation>(), nullptr);
    EXPECT_NE(child->getComponent<engine::ParticleSystem>(), nullptr);
  }
}

TEST(SceneContract, ARareEggShowsItsSparkleInTheRowAndOnTheBigEgg) {
  TestGame g;
  g.step();
  stage_test::StagePlayer p(g);
  ASSERT_TRUE(g.load("Gameplay"));
  g.step();
  // The test depends on the draw for stage 1. If that changes, another egg has to be named here,
  // and the next assertion shows it.
  auto* rare = p.small("Egg09");  // stage 1 draws "Egg09" from the rare list
  ASSERT_EQ(rare->difficultEgg, game::Eggs::rare);
  ASSERT_NE(rare->particlesDifObject, nullptr);
  // The sparkle has to hang under its own egg, so that it follows the egg's transform.
  EXPECT_EQ(rare->particlesDifObject->parent(), &rare->gameObject());
  for (auto* child : rare->particlesDifObject->children()) {
    EXPECT_TRUE(child->getComponent<game::Rotation>()->active);
    EXPECT_EQ(child->getComponent<game::Rotation>()->velocity, 5);
    EXPECT_TRUE(child->getComponent<engine::ParticleSystem>()->isPlaying());
  }
  auto* egg = p.egg();
  // The stage has already chosen an egg by itself. Its sparkle and its two flags are undone first,
  // so that the direct call to ChooseEggOpen starts from an unchosen row.
  egg->DestroyParticle();
  // The name is read through smallEgg before the new choice is made, while it still refers to the
  // egg chosen by the stage.
  p.small(egg->smallEgg->name)->opened = false;
  p.small(egg->smallEgg->name)->shakeSelected = false;
  ASSERT_TRUE(egg->ChooseEggOpen(g.findAny("Egg09")));
  ASSERT_NE(egg->particlesDifObject, nullptr);
  // The lossy scale is the size in the world with all parents included, so it shows the size drawn
  // and not just the child's own factor.
  for (auto* child : egg->particlesDifObject->children())
    EXPECT_NEAR(child->transform.lossyScale().x, 1.5, 1e-5)
        << "the big egg's sparkle is drawn half again as large";
  // The sparkle in the row must keep its scale of 1 after the choice, so enlarging the one on the
  // big egg may not touch it.
  for (auto* child : rare->particlesDifObject->children())
    EXPECT_NEAR(child->transform.lossyScale().x, 1.0, 1e-5);
}

}  // namespace
