#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "support/TestGame.h"

namespace enginetest {

// A world over a temporary asset folder holding the scenes and templates a test writes.
struct Env {
  std::string dir = testing_support::makeTempDir("vantry-engine");
  std::unique_ptr<engine::World> world;

  explicit Env(const platform::Services& services = {}) {
    engine::WorldOptions o;
    o.assetRoots = {dir};
    o.echoLog = false;
    world = std::make_unique<engine::World>(services, o);
  }
  ~Env() {
    world.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void write(const std::string& relPath, const std::string& text) {
    auto p = std::filesystem::path(dir) / relPath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  void scene(const std::string& name, const std::string& json) { write("scenes/" + name + ".json", json); }
  engine::World& w() { return *world; }
  // Log lines that start with a prefix, in order.
  std::vector<std::string> lines(const std::string& prefix = "") {
    std::vector<std::string> out;
    for (auto& l : world->log().lines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

}  // namespace enginetest
