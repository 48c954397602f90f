// Cost of a fixed tick of a golden stage at the height of its leaf shower.
#include <benchmark/benchmark.h>

#include "game/stage/BigEgg.h"
#include "support/TestGame.h"

namespace {

// Golden stage 10 tapped down to its last leaf step, with the leaves of a shower that has run a while.
struct LeafShower {
  testing_support::TestGame g;
  LeafShower() {
    g.step();
    g.prefs().setInt("STAGE", 10);
    g.load("Gameplay");
    g.advance(2.0);
    auto* egg = g.world().find("BigEgg")->getComponent<game::BigEgg>();
    for (int countdown : {99, 84, 67, 50, 34, 17, 10}) {
      egg->qtdeClicks = 100 - countdown;
      egg->GoldenHit();
      g.advance(4.0);
    }
  }
  size_t leaves() { return g.world().findAny("Folhas")->childCount(); }
};

void BM_GoldenFixedTickLeafShower(benchmark::State& state) {
  LeafShower s;
  state.counters["leavesBefore"] = static_cast<double>(s.leaves());
  for (auto _ : state) s.g.world().frame(0.02);
  state.counters["leavesAfter"] = static_cast<double>(s.leaves());
}
BENCHMARK(BM_GoldenFixedTickLeafShower)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
