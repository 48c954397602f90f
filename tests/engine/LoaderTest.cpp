/*
 * Checks how scene and template files become objects, and what is left when that goes wrong. Each
 * test writes JSON into a temporary asset folder and then loads or instantiates it. Immediate
 * loads report failure by throwing LoadError, while a load put off to the end of the frame reports
 * it in the log. Failed loads must leave no objects behind, and a missing sprite or sound is not a
 * failure. The last test loads the game's own assets.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineTestSupport.h"
#include "Probes.h"
#include "platform/engine/SceneLoader.h"

using enginetest::Env;

namespace {

// Loads the text as a scene in a world of its own and gives back the error message, or an empty
// string if the load succeeded. An exception of another type is not caught here and so fails the
// calling test.
std::string loadError(const std::string& json) {
  Env env;
  env.scene("Bad", json);
  try {
    env.w().loadSceneNow("Bad");
  } catch (const engine::LoadError& e) {
    return e.what();
  }
  return "";
}

TEST(Loader, RejectsBrokenFilesNamingTheFileTheObjectAndTheField) {
  struct Case {
    const char* json;
    std::vector<std::string> mentions;
  };
  // The mentions are fragments the message must contain, so its wording may change as long as
  // these parts stay. The number 99999999999 is valid JSON but larger than 2147483647, the
  // greatest 32-bit signed value, and must be refused instead of cut down.
  const Case cases[] = {
      {"{not json", {"scenes/Bad", "not valid JSON"}},
      {R"({"things": []})", {"scenes/Bad", "objects"}},
      {R"({"objects": [{"tag": "x"}]})", {"scenes/Bad", "no \"name\""}},
      {R"({"objects": [{"name": "A", "colour": 1}]})", {"object 'A'", "colour"}},
      {R"({"objects": [{"name": "A", "position": [1]}]})", {"object 'A'", "position"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})",
       {"object 'A'", "NoSuchThing"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "settings": {"value": "ten"}}]}]})",
       {"scenes/Bad.json", "object 'A'", "component Probe", "field 'value'", "whole number"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "settings": {"valeu": 1}}]}]})",
       {"object 'A'", "field 'valeu'", "no such field"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "settings": {"other": "Nobody"}}]}]})",
       {"object 'A'", "field 'other'", "Nobody"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "settings": {"value": 99999999999}}]}]})",
       {"field 'value'", "32-bit"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "SpriteRenderer", "settings": {"color": [1, 2]}}]}]})",
       {"object 'A'", "field 'color'"}},
  };
  for (const auto& c : cases) {
    std::string err = loadError(c.json);
    // An empty message means the broken file was accepted. The assertion ends the whole test
    // there, so later cases are not tried.
    ASSERT_FALSE(err.empty()) << c.json;
    for (auto& m : c.mentions)
      EXPECT_NE(err.find(m), std::string::npos) << "'" << m << "' missing in: " << err;
  }
}

TEST(Loader, AFailedLoadLeavesNothingHalfBuilt) {
  Env env;
  env.scene("Good", R"({"objects": [{"name": "Keep"}]})");
  env.scene("Bad",
            R"({"objects": [{"name": "First"}, {"name": "Second", "components": [{"type": "Nope"}]}]})");
  env.w().loadSceneNow("Good");
  EXPECT_THROW(env.w().loadSceneNow("Bad"), engine::LoadError);
  // First is sound and comes before the object with the unknown type, so it is the one that could
  // be left behind.
  EXPECT_EQ(env.w().findAny("First"), nullptr);
}

// Everything a failed load made goes, the object that failed and what a template built included.
TEST(Loader, AFailedLoadRemovesEveryObjectItMade) {
  Env env;
  // Root is valid and has a label that would be drawn; the failure comes from its child. Leftovers
  // could therefore show up as objects or in the draw list, and both are checked below.
  env.write("Prefabs/Broken.json", R"({"objects": [{"name": "Root",
    "components": [{"type": "TextLabel", "settings": {"text": "drawn"}}],
    "children": [{"name": "Kid", "components": [{"type": "Nope"}]}]}]})");
  // The failing object is in turn a later sibling, a child, and an object inside a template that
  // the scene uses.
  const char* scenes[] = {
      R"({"objects": [{"name": "First"}, {"name": "Second", "components": [{"type": "Nope"}]}]})",
      R"({"objects": [{"name": "First", "children": [{"name": "Second", "components": [{"type": "Nope"}]}]}]})",
      R"({"objects": [{"name": "First"}, {"name": "Second", "template": "Prefabs/Broken"}]})",
  };
  for (const char* json : scenes) {
    env.scene("Bad", json);
    EXPECT_THROW(env.w().loadSceneNow("Bad"), engine::LoadError) << json;
    // findAny also sees inactive objects, so a leftover that was merely switched off would be
    // caught.
    for (const char* name : {"First", "Second", "Root", "Kid"})
      EXPECT_EQ(env.w().findAny(name), nullptr) << name << " left by " << json;
  }
  env.scene("Good", R"({"objects": [{"name": "Keep"}]})");
  env.w().loadSceneNow("Good");
  // Here the template fails inside a scene that is already running. Its own objects must go, while
  // Keep, which was there before, must stay.
  EXPECT_THROW(env.w().instantiate("Prefabs/Broken", {0, 0, 0}), engine::LoadError);
  EXPECT_EQ(env.w().findAny("Root"), nullptr);
  EXPECT_EQ(env.w().findAny("Kid"), nullptr);
  EXPECT_TRUE(env.w().drawList().empty());
  EXPECT_NE(env.w().find("Keep"), nullptr);
}

TEST(Loader, UnknownScenesAndTemplatesAreErrorsNotCrashes) {
  Env env;
  EXPECT_THROW(env.w().loadSceneNow("Missing"), engine::LoadError);
  EXPECT_THROW(env.w().loadSceneNow("../etc"), engine::LoadError);
  EXPECT_THROW(env.w().instantiate("Prefabs/Missing", {0, 0, 0}), engine::LoadError);
  // The request itself does not throw. The load is tried at the end of the frame, where no caller
  // is waiting for an exception, so the failure is logged and the world goes on.
  env.w().loadScene("Missing");
  env.w().frame(0.02);
  EXPECT_FALSE(env.lines("Scene load failed").empty());
}

TEST(Loader, TemplatesInstantiateWholeTreesAndNestInScenes) {
  Env env;
  env.write("Prefabs/Thing.json", R"({"objects": [{"name": "Thing", "components": [{"type": "Probe"}],
      "children": [{"name": "Bit", "components": [{"type": "Probe", "settings": {"other": "Thing"}}]}]}]})");
  // The scene's name and position replace those of the template's root, so this copy is found as
  // "Placed" and not as "Thing".
  env.scene("S", R"({"objects": [{"template": "Prefabs/Thing", "name": "Placed", "position": [1, 1, 0]}]})");
  auto& w = env.w();
  w.loadSceneNow("S");
  ASSERT_NE(w.find("Placed"), nullptr);
  EXPECT_EQ(w.find("Placed")->transform.position().x, 1.0f);
  auto* made = w.instantiate("Prefabs/Thing", {2, 3, 0});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->transform.position().y, 3.0f);
  // The template refers to its root by name. The reference must point at the root made by this
  // very call, although another copy of the template is already in the scene.
  EXPECT_EQ(made->child(0)->getComponent<enginetest::Probe>()->other, made);
  // The whole tree exists before the first awake.
  auto l = env.lines("Thing:awake");
  // One line, not two, because the copy in the scene logs under the name "Placed".
  EXPECT_EQ(l.size(), 1u);
}

TEST(Loader, MissingSpritesAndSoundsAreNoneNotErrors) {
  Env env;
  env.scene("S", R"({"objects": [{"name": "A", "components": [
      {"type": "SpriteRenderer", "settings": {"sprite": "Sprites/Nothing"}},
      {"type": "AudioSource", "settings": {"clip": "Sounds/Nothing"}}]}]})");
  env.w().loadSceneNow("S");
  auto* o = env.w().find("A");
  EXPECT_EQ(o->getComponent<engine::SpriteRenderer>()->sprite(), nullptr);
  auto* a = o->getComponent<engine::AudioSource>();
  EXPECT_EQ(a->clipLength(), 0.0);
  // With no clip there is nothing to play, so the call is harmless and the source stays stopped.
  a->play();
  EXPECT_FALSE(a->isPlaying());
}

// Every scene and template the game ships loads without an error.
TEST(Loader, EverySceneAndTemplateOfTheGameLoads) {
  testing_support::TestGame game(testing_support::testOptions(), false);
  auto& w = game.world();
  const std::string root = VANTRY_SOURCE_DIR "/assets";
  int scenes = 0, templates = 0;
  for (auto& e : std::filesystem::directory_iterator(root + "/scenes")) {
    if (e.path().extension() != ".json") continue;
    std::string name = e.path().stem().string();
    EXPECT_NO_THROW(w.loadSceneNow(name)) << name;
    ++scenes;
  }
  if (std::filesystem::exists(root + "/Prefabs")) {
    for (auto& e : std::filesystem::recursive_directory_iterator(root + "/Prefabs")) {
      if (e.path().extension() != ".json") continue;
      // Templates are named by their path below the asset root without the extension, in the form
      // "Prefabs/Thing", so the path found on disk is turned into that.
      std::string rel = std::filesystem::relative(e.path(), root).replace_extension("").string();
      EXPECT_NO_THROW(w.instantiate(rel, {0, 0, 0})) << rel;
      ++templates;
    }
  }
  // Guards against a pass without any check: with an empty scene folder the loop above would test
  // nothing.
  EXPECT_GE(scenes, 2);
}

}  // namespace
