#pragma once
// A small world over a temporary asset folder, for the window's logic that reads a scene.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "support/TestGame.h"

namespace windowtest {

struct MiniWorld {
  std::string dir = testing_support::makeTempDir("vantry-window");
  std::unique_ptr<engine::World> world;

  // `prepare` may write more files (pictures, sorting layers) into the asset folder first.
  MiniWorld(const std::string& scene, const std::string& json, int screenW = 540, int screenH = 960,
            const std::function<void(const std::string&)>& prepare = {}) {
    write("scenes/" + scene + ".json", json);
    if (prepare) prepare(dir);
    engine::WorldOptions o;
    o.assetRoots = {dir};
    o.echoLog = false;
    o.screenWidth = screenW;
    o.screenHeight = screenH;
    world = std::make_unique<engine::World>(platform::Services{}, o);
    world->screenWidth = screenW;
    world->screenHeight = screenH;
    world->loadSceneNow(scene);
  }
  ~MiniWorld() {
    world.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  engine::World& w() { return *world; }
  void write(const std::string& relPath, const std::string& text) {
    auto p = std::filesystem::path(dir) / relPath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
};

inline std::string cameraScene(float x, float y, float halfHeight) {
  return R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "position": [)" + std::to_string(x) +
         ", " + std::to_string(y) +
         R"(, -10], "components": [{"type": "Camera", "settings": {"orthographicSize": )" +
         std::to_string(halfHeight) + "}}]}]}";
}

// A camera at the origin of half-height 0.8 over `background` (an RGBA array), then `objects`.
inline std::string sceneWithCamera(const std::vector<std::string>& objects, const std::string& background) {
  std::string s =
      R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [)"
      R"({"type": "Camera", "settings": {"orthographicSize": 0.8, "background": )" +
      background + "}}]}";
  for (const auto& o : objects) s += ",\n" + o;
  return s + "]}";
}

// The real game booted into its menu with the consent question answered, a second in.
inline void EnterMenu(testing_support::TestGame& g) {
  g.step(2);
  g.prefs().setString("GDPR", "0");
  ASSERT_TRUE(g.load("Splash"));
  g.advance(1.0);
}

}  // namespace windowtest
