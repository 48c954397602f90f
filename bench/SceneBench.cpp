// Costs of the game's scenes: loading each one, and a frame of each once it runs.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "support/TestGame.h"

namespace {

std::vector<std::string> sceneNames() {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(VANTRY_SOURCE_ASSETS_DIR "/scenes"))
    if (e.path().extension() == ".json" && e.path().stem() != "Loading") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

void BM_SceneLoad(benchmark::State& state, std::string scene) {
  testing_support::TestGame g;
  g.step();
  for (auto _ : state) g.load(scene);
}

void BM_SceneFrame(benchmark::State& state, std::string scene) {
  testing_support::TestGame g;
  g.step();
  g.load(scene);
  g.advance(3.0);  // past the opening fades
  for (auto _ : state) g.world().frame(1.0 / 60.0);
}

const bool registered = [] {
  for (auto& s : sceneNames()) {
    benchmark::RegisterBenchmark(("BM_SceneLoad/" + s).c_str(), BM_SceneLoad, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_SceneFrame/" + s).c_str(), BM_SceneFrame, s)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
