// Every picture, sound and font that a scene, a template or the code names by a literal path
// must exist once the art is generated.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "game/creatures/Animal.h"
#include "support/TestGame.h"

namespace fs = std::filesystem;

namespace {

// Scenes and code are read from the source tree, but the art is looked for in the build tree,
// where it is generated.
const std::string kSource = VANTRY_SOURCE_DIR;
const std::string kGenerated = VANTRY_BINARY_DIR "/assets";

bool isResourcePath(const std::string& s) {
  // A bare folder is not a resource: "Sprites/Animals/" is only the front half of a joined path,
  // while "Sprites/Animals/x" counts.
  for (const char* prefix : {"Sprites/", "Sounds/", "Fonts/"})
    if (s.rfind(prefix, 0) == 0) return s.size() > std::string(prefix).size() && s.back() != '/';
  return false;
}

void collect(const nlohmann::json& j, const std::string& where, std::map<std::string, std::string>& out) {
  if (j.is_string()) {
    // emplace keeps the first entry, so a path named in several files is reported with the first
    // file that was read.
    if (isResourcePath(j.get<std::string>())) out.emplace(j.get<std::string>(), where);
  } else if (j.is_array() || j.is_object()) {
    for (auto& e : j) collect(e, where, out);
  }
}

bool exists(const std::string& path) {
  // Whatever is neither a sprite nor a sound is taken for a font, so pass only paths that begin
  // with one of the three known folders.
  const char* ext = path.rfind("Sprites/", 0) == 0 ? ".png" : path.rfind("Sounds/", 0) == 0 ? ".ogg" : ".ttf";
  return fs::exists(kGenerated + "/" + path + ext);
}

TEST(ResourcePaths, EveryPathTheScenesAndTemplatesNameIsGenerated) {
  std::map<std::string, std::string> named;
  for (auto& e : fs::recursive_directory_iterator(kSource + "/assets")) {
    if (e.path().extension() != ".json") continue;
    std::string rel = fs::relative(e.path(), kSource).string();
    if (rel.rfind("assets/art/", 0) == 0) continue;  // the recipes themselves
    std::ifstream in(e.path());
    // With exceptions turned off, a broken file comes back as a discarded value, and the failure
    // can name it.
    auto j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << rel;
    collect(j, rel, named);
  }
  // Without this floor, a wrong folder or a collector that finds nothing would leave the loop
  // below empty and the test green.
  ASSERT_GT(named.size(), 50u) << "the scenes name far more resources than this";
  for (auto& [path, where] : named) {
    EXPECT_TRUE(exists(path)) << path << " (named in " << where << ") is not generated";
  }
}

TEST(ResourcePaths, EveryLiteralPathInTheCodeIsGenerated) {
  // This searches plain text, so a quoted path inside a comment counts too. A literal containing a
  // backslash does not match.
  std::regex literal("\"((?:Sprites|Sounds|Fonts)/[^\"\\\\]+)\"");
  std::map<std::string, std::string> named;
  for (auto& e : fs::recursive_directory_iterator(kSource + "/game")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
      std::string path = (*it)[1];
      // The pattern also matches folder literals ending in a slash; this check drops them.
      if (isResourcePath(path)) named.emplace(path, fs::relative(e.path(), kSource).string());
    }
  }
  for (auto& [path, where] : named) {
    EXPECT_TRUE(exists(path)) << path << " (named in " << where << ") is not generated";
  }
}

// Paths the code builds by joining: every animal of the catalogue has a picture and a voice.
TEST(ResourcePaths, EveryAnimalOfTheCatalogueHasAPictureAndAVoice) {
  testing_support::TestGame g;
  g.step();
  g.load("Gameplay");
  auto* animal = g.world().find("Animal")->getComponent<game::Animal>();
  ASSERT_NE(animal, nullptr);
  auto names = animal->CreateListAnimalsFull();
  // The exact count catches animals lost from the catalogue, which the loop alone would not
  // notice. Change it together with the list.
  ASSERT_EQ(names.size(), 117u);
  for (auto& n : names) {
    EXPECT_TRUE(exists("Sprites/Animals/" + n)) << n;
    EXPECT_TRUE(exists("Sounds/Animals/" + n)) << n;
  }
}

// The paths the code builds rather than writes out: the tools, the backgrounds and the stage
// panel's backdrops.
TEST(ResourcePaths, EveryPathTheCodeBuildsIsGenerated) {
  std::vector<std::string> paths;
  for (const char* tool : {"hand", "rubberHammer"})
    paths.push_back(std::string("Sprites/ItemBreaker/") + tool);
  // Entry i - 1 belongs to background i, so the order matters, and the table needs as many entries
  // as the loop below has turns.
  const char* codes[] = {"AGLW", "AGL",  "AGLW", "AGL", "AGL",  "AGLW",  "AGLD", "AGLW", "AGLW",
                         "AS",   "AS",   "AGLI", "AGL", "AGL",  "AGLSW", "AGLS", "AGL",  "AS",
                         "AGL",  "AGLW", "AGL",  "AS",  "AGLD", "AGLW",  "AGL",  "ALS",  "AGLW",
                         "AGIL", "AGLW", "AGLW", "AGL", "S",    "AGL"};
  for (int i = 1; i <= 33; ++i) {
    char name[32];
    // The number is padded to six digits: 1 gives "000001-AGLW" and 33 gives "000033-AGL".
    std::snprintf(name, sizeof name, "%06d-%s", i, codes[i - 1]);
    paths.push_back(std::string("Sprites/Backgrounds/") + name);
  }
  for (auto& path : paths) EXPECT_TRUE(exists(path)) << path;
}

}  // namespace
