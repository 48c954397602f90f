// Costs of the play scene in the middle of a stage, and of a whole stage played at full speed.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/vantry/Autoplay.h"
#include "game/stage/BigEgg.h"
#include "platform/engine/Lookup.h"
#include "support/TestGame.h"

namespace {

// Plays through the menu until four eggs of the first stage are open.
struct MidStage {
  testing_support::TestGame g;
  std::ostringstream out;
  app::Autoplayer player{g.app(), 1000, out};
  MidStage() {
    g.step();
    for (int i = 0; i < 200000; ++i) {
      player.tick();
      g.world().frame(1.0 / 60.0);
      auto* egg = g.world().find("BigEgg");
      auto* big = engine::componentOf<game::BigEgg>(egg);
      if (big && big->eggsOpened >= 4) break;
    }
  }
};

void BM_StageFixedTickMidStage(benchmark::State& state) {
  MidStage m;
  for ([[maybe_unused]] auto _ : state) m.g.world().frame(0.02);
}
BENCHMARK(BM_StageFixedTickMidStage)->Unit(benchmark::kMicrosecond);

void BM_StageFrameMidStage(benchmark::State& state) {
  MidStage m;
  for ([[maybe_unused]] auto _ : state) m.g.world().frame(1.0 / 60.0);
}
BENCHMARK(BM_StageFrameMidStage)->Unit(benchmark::kMicrosecond);

// The draw list of the play scene mid-stage, made afresh each time.
void BM_StageDrawListMidStage(benchmark::State& state) {
  MidStage m;
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(m.g.world().drawList());
  state.counters["drawables"] = static_cast<double>(m.g.world().drawList().size());
}
BENCHMARK(BM_StageDrawListMidStage)->Unit(benchmark::kMicrosecond);

// The same into a list kept from frame to frame, as the window draws it.
void BM_StageDrawListIntoMidStage(benchmark::State& state) {
  MidStage m;
  std::vector<engine::Drawable> list;
  for ([[maybe_unused]] auto _ : state) {
    m.g.world().drawList(list);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_StageDrawListIntoMidStage)->Unit(benchmark::kMicrosecond);

// One iteration is one whole stage, from its first egg to the next stage, as autoplay plays it.
void BM_WholeStageHeadless(benchmark::State& state) {
  MidStage m;
  auto& w = m.g.world();
  for ([[maybe_unused]] auto _ : state) {
    int stage = w.prefs().getInt("STAGE", 0);
    for (int i = 0; i < 2000000 && w.prefs().getInt("STAGE", 0) == stage; ++i) {
      m.player.tick();
      w.frame(1.0 / 60.0);
    }
  }
}
BENCHMARK(BM_WholeStageHeadless)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

namespace {

// Headless play mid-stage: ten presses on the egg, then 6000 frames (100 s of game time) per
// iteration; the counter is game seconds per wall second.
void BM_MidStagePlayRate(benchmark::State& state) {
  testing_support::TestGame g;
  g.step();
  g.load("Gameplay");
  g.advance(2.0);
  for (int i = 0; i < 10; ++i) {
    g.press("BigEgg");
    g.advance(0.3);
  }
  auto& w = g.world();
  for ([[maybe_unused]] auto _ : state)
    for (int f = 0; f < 6000; ++f) w.frame(1.0 / 60.0);
  state.counters["gameSecondsPerSecond"] =
      benchmark::Counter(100.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MidStagePlayRate)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
