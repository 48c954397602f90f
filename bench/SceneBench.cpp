// Costs of the game's scenes: loading each one, and a frame of each once it runs.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/creatures/Animal.h"
#include "platform/backends/SqlitePreferencesBackend.h"
#include "support/TestGame.h"

namespace {

std::vector<std::string> sceneNames() {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(VANTRY_SOURCE_ASSETS_DIR "/scenes"))
    if (e.path().extension() == ".json" && e.path().stem() != "Loading")
      out.push_back(e.path().stem().string());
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

// A frame of exactly one fixed tick: every fixed update of the scene, its bodies and triggers.
void BM_SceneFixedTick(benchmark::State& state, std::string scene) {
  testing_support::TestGame g;
  g.step();
  g.load(scene);
  g.advance(3.0);
  for (auto _ : state) g.world().frame(0.02);
}

// The commit that follows a reveal: the creature's keys, the totals and the saved row of ten eggs.
void BM_RevealCommit(benchmark::State& state) {
  std::string dir = testing_support::makeTempDir("vantry-bench-reveal");
  {
    platform::Preferences p(std::make_unique<platform::SqlitePreferencesBackend>(dir + "/prefs.sqlite3",
                                                                                 [](const std::string&) {}));
    int n = 0;
    for (auto _ : state) {
      ++n;
      p.setString("lion-0001-L", "true");
      p.setInt("QTDlion-0001-L", n);
      p.setInt("TOTALZBT", n);
      p.setInt("TOTALEGGSOPENED", n);
      p.setFloat("RAROS", static_cast<float>(n));
      p.setInt("EGGS_LAND", n);
      p.setInt("QTDCOINSGAMEPLAY", n);
      p.setString("GameplaySaves", "true");
      for (int e = 1; e <= 10; ++e) {
        char egg[8];
        std::snprintf(egg, sizeof egg, "Egg%02d", e);
        p.setString(std::string(egg) + "Visible", e <= n % 10 ? "false" : "true");
        p.setString(std::string(egg) + "Type", "Land");
        p.setString(std::string(egg) + "Diff", "rare");
        p.setString(std::string(egg) + "Animal", "lion-0001-L");
      }
      p.setString("BackgroundSave", "000007-AGLD");
      if (!p.commit()) state.SkipWithError("commit failed");
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RevealCommit)->Unit(benchmark::kMicrosecond);

// One draw of an egg's creature over the whole catalogue for a background, as the row does at
// stage start: the list letter, the weighted candidates, the pick.
void BM_CatalogueDraw(benchmark::State& state) {
  testing_support::TestGame g;
  g.step();
  g.load("Gameplay");
  auto* animal = g.world().find("Animal")->getComponent<game::Animal>();
  const std::vector<std::string> full = animal->CreateListAnimalsFull();
  auto& rnd = g.world().random();
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::Animal::ListForDraw(rnd.value()));
    auto candidates = game::Animal::Candidates(full, "AGLSW");
    benchmark::DoNotOptimize(
        candidates[static_cast<size_t>(rnd.range(0, static_cast<int>(candidates.size())))]);
  }
}
BENCHMARK(BM_CatalogueDraw)->Unit(benchmark::kMicrosecond);

const bool registered = [] {
  for (auto& s : sceneNames()) {
    benchmark::RegisterBenchmark(("BM_SceneLoad/" + s).c_str(), BM_SceneLoad, s)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_SceneFrame/" + s).c_str(), BM_SceneFrame, s)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_SceneFixedTick/" + s).c_str(), BM_SceneFixedTick, s)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
