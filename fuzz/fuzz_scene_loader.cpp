// Any bytes as a scene or template file: a clear error or a scene, never a crash.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"
#include "support/TestGame.h"

namespace {
struct Fixture {
  std::string dir = testing_support::makeTempDir("vantry-fuzz");
  std::unique_ptr<engine::World> world;
  Fixture() {
    std::filesystem::create_directories(dir + "/scenes");
    engine::WorldOptions o;
    // The game's own assets come after the scratch folder, so fuzzed files may name real templates.
    o.assetRoots = {dir, VANTRY_SOURCE_DIR "/assets"};
    o.echoLog = false;
    world = std::make_unique<engine::World>(platform::Services{}, o);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  try {
    engine::SceneLoader::build(*f.world, doc, "fuzz.json", nullptr);
  } catch (const engine::LoadError&) {
  }
  // Run a few frames over whatever was built, then clear it away.
  for (int i = 0; i < 3; ++i) f.world->frame(1.0 / 60.0);
  std::ofstream(f.dir + "/scenes/Empty.json") << R"({"objects": [{"name": "Nothing"}]})";
  f.world->loadSceneNow("Empty");
  return 0;
}
