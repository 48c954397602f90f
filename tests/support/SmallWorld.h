#pragma once
// A small world for component tests: an in-memory store, the source tree's templates, and a
// temporary asset folder for the scenes, sprites and sounds a test writes.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/engine/Lookup.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"
#include "platform/services/Preferences.h"
#include "support/TestGame.h"

namespace testing_support {

struct SmallWorld {
  std::string dir = makeTempDir("vantry-small-world");
  platform::MemoryPreferencesBackend* stored = nullptr;
  std::unique_ptr<platform::Preferences> store;
  std::unique_ptr<engine::World> world;

  explicit SmallWorld(uint64_t seed = 1) {
    auto backend = std::make_unique<platform::MemoryPreferencesBackend>();
    stored = backend.get();
    store = std::make_unique<platform::Preferences>(std::move(backend));
    platform::Services services;
    services.prefs = store.get();
    engine::WorldOptions o;
    o.assetRoots = {dir, std::string(VANTRY_SOURCE_DIR) + "/assets"};
    o.seed = seed;
    o.echoLog = false;
    world = std::make_unique<engine::World>(services, o);
    world->makeCurrent();
  }
  ~SmallWorld() {
    world.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  engine::World& w() { return *world; }
  platform::Preferences& prefs() { return *store; }

  void write(const std::string& relPath, const std::string& text) {
    auto p = std::filesystem::path(dir) / relPath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // Writes `objects` (a JSON list) as a scene and loads it.
  void scene(const std::string& objects, const std::string& name = "Test") {
    write("scenes/" + name + ".json", "{\"objects\": " + objects + "}");
    world->loadSceneNow(name);
    world->makeCurrent();
  }
  // A silent 8-bit mono WAV of `seconds` at 1000 Hz, at a sound's resource path.
  void wav(const std::string& resourcePath, double seconds) {
    auto p = std::filesystem::path(dir) / (resourcePath + ".wav");
    std::filesystem::create_directories(p.parent_path());
    const uint32_t rate = 1000, samples = static_cast<uint32_t>(seconds * rate);
    std::ofstream f(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + samples);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    f.write("data", 4);
    u32(samples);
    for (uint32_t i = 0; i < samples; ++i) f.put(static_cast<char>(128));
  }

  // Frames of exactly one fixed tick each.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) world->frame(engine::World::kFixedStep);
    world->makeCurrent();
  }
  // The whole number of ticks nearest to `s` seconds.
  void seconds(double s) { ticks(static_cast<int>(std::lround(s / engine::World::kFixedStep))); }

  engine::GameObject* obj(const std::string& name) { return world->findAny(name); }
  template <class T>
  T* comp(const std::string& name) {
    auto* o = obj(name);
    return engine::componentOf<T>(o);
  }
};

}  // namespace testing_support
