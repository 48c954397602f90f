// Costs of the engine's own work: a fixed tick, a frame, a store commit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/backends/SqlitePreferencesBackend.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "support/TestGame.h"

namespace {

// Writes a scene file into a temporary folder and loads it through the world's own scene loading,
// so a benchmark starts from a loaded scene. The folder lives as long as the struct.
struct BenchWorld {
  std::string dir = testing_support::makeTempDir("vantry-bench");
  std::unique_ptr<engine::World> world;
  explicit BenchWorld(int objects) {
    std::filesystem::create_directories(dir + "/scenes");
    nlohmann::json doc;
    doc["objects"] = nlohmann::json::array();
    for (int i = 0; i < objects; ++i) {
      nlohmann::json o;
      o["name"] = "O" + std::to_string(i);
      const int row = i / 20, column = i % 20;  // a grid 20 objects wide
      // Objects stand 0.4 apart, starting at (-4, -4): number 45 is in row 2, column 5, at (-2,
      // -3.2).
      o["position"] = {column * 0.4 - 4, row * 0.4 - 4, 0};
      o["components"] = nlohmann::json::array(
          {{{"type", "SpriteRenderer"}, {"settings", {{"sortingLayer", "Default"}, {"sortingOrder", i}}}},
           {{"type", i % 2 ? "CircleCollider2D" : "BoxCollider2D"}}});
      // Every tenth object gets a body, 20 of 200. Gravity is off for them, so it does not pull
      // the grid apart as the frames go by.
      if (i % 10 == 0)
        o["components"].push_back({{"type", "Rigidbody2D"}, {"settings", {{"gravityScale", 0}}}});
      doc["objects"].push_back(o);
    }
    if (objects == 0) doc["objects"].push_back({{"name", "Empty"}});
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the world reads it.
    std::ofstream(dir + "/scenes/Bench.json") << doc.dump();
    engine::WorldOptions opts;
    opts.assetRoots = {dir};
    opts.echoLog = false;
    world = std::make_unique<engine::World>(platform::Services{}, opts);
    world->loadSceneNow("Bench");
    // One frame is run here so that the scene's first frame stays out of the timings.
    world->frame(0.02);
  }
  ~BenchWorld() {
    // The world goes before the folder it was given as its asset root.
    world.reset();
    std::filesystem::remove_all(dir);
  }
};

// One frame of exactly one fixed tick: all the fixed updates, bodies and trigger checks.
void BM_FixedTick(benchmark::State& state) {
  BenchWorld b(static_cast<int>(state.range(0)));
  for ([[maybe_unused]] auto _ : state) b.world->frame(engine::World::kFixedStep);
  state.SetLabel(std::to_string(state.range(0)) + " objects with sprites and colliders");
}
// The run with 0 objects has just the one named "Empty" and shows the base cost of a tick, to set
// against the run with 200.
BENCHMARK(BM_FixedTick)->Arg(0)->Arg(200);

void BM_DrawList(benchmark::State& state) {
  BenchWorld b(static_cast<int>(state.range(0)));
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(b.world->drawList());
}
BENCHMARK(BM_DrawList)->Arg(200);

// Passes the same vector on every pass, to compare with the form above that returns a list each
// time.
void BM_DrawListInto(benchmark::State& state) {
  BenchWorld b(static_cast<int>(state.range(0)));
  std::vector<engine::Drawable> list;
  for ([[maybe_unused]] auto _ : state) {
    b.world->drawList(list);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_DrawListInto)->Arg(200);

// A frame that wrote 50 keys, committed to the SQLite store in one transaction.
void BM_CommitFiftyKeys(benchmark::State& state) {
  std::string dir = testing_support::makeTempDir("vantry-bench-prefs");
  {
    // The inner block ends the store's life before its folder is removed.
    platform::Preferences prefs(std::make_unique<platform::SqlitePreferencesBackend>(
        dir + "/prefs.sqlite3", [](const std::string&) {}));
    int frame = 0;
    for ([[maybe_unused]] auto _ : state) {
      // Each pass writes a new number, so no commit repeats the values of the one before.
      ++frame;
      for (int k = 0; k < 50; ++k) prefs.setInt("KEY" + std::to_string(k), frame);
      if (!prefs.commit()) state.SkipWithError("commit failed");
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CommitFiftyKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
