// The autoplayer playing whole stages from a fresh store, as `vantry --autoplay` does headless.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/vantry/Autoplay.h"
#include "support/TestGame.h"

namespace {

// The game is built with the timer paused, but it is destroyed at the end of the loop body, after
// timing has resumed, so its teardown counts along with the play.
void BM_AutoplayStages(benchmark::State& state) {
  const int stages = static_cast<int>(state.range(0));
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    auto options = testing_support::testOptions();
    options.ads = "auto";
    options.seed = 7;
    testing_support::TestGame g(options);
    std::ostringstream out;
    state.ResumeTiming();
    if (app::runAutoplay(g.app(), stages, out, nullptr) != 0) state.SkipWithError("autoplay did not finish");
  }
  state.SetLabel("stages from a fresh store, seed 7");
}
// One iteration plays 20 stages, so the reported time is for twenty, not one.
BENCHMARK(BM_AutoplayStages)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
