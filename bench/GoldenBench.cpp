// Cost of a fixed tick of a golden stage at the height of its leaf shower.
#include <benchmark/benchmark.h>

#include "game/effects/Folha.h"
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
  for ([[maybe_unused]] auto _ : state) s.g.world().frame(0.02);
  state.counters["leavesAfter"] = static_cast<double>(s.leaves());
}
BENCHMARK(BM_GoldenFixedTickLeafShower)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The same tick with exactly N leaves alive: the shower's own leaves are swept away and N copies of
// the source leaf are laid out in columns above the view, held there (no gravity) so that they stay
// alive and apart; they drift sideways as leaves do. The spawner goes on adding one every third tick.
void BM_GoldenLeafTick(benchmark::State& state) {
  LeafShower s;
  auto& w = s.g.world();
  engine::GameObject* folhas = w.findAny("Folhas");
  engine::GameObject* source = w.findAny("Folha");
  for (engine::GameObject* leaf : folhas->children()) w.destroy(leaf);
  w.frame(0.02);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    engine::GameObject* copy = w.clone(*source, folhas);
    copy->name = "Folha(Clone)";
    const int column = i % 7, row = i / 7;  // seven leaves a row
    copy->transform.setPosition(-2.4f + 0.8f * static_cast<float>(column),
                                6.5f + 0.8f * static_cast<float>(row), 0);
    if (auto* body = copy->getComponent<engine::Rigidbody2D>()) body->gravityScale = 0;
    if (auto* leaf = copy->getComponent<game::Folha>()) leaf->DefinePosicao();
  }
  w.frame(0.02);
  state.counters["leavesBefore"] = static_cast<double>(s.leaves());
  for ([[maybe_unused]] auto _ : state) w.frame(0.02);
  state.counters["leavesAfter"] = static_cast<double>(s.leaves());
}
BENCHMARK(BM_GoldenLeafTick)
    ->Arg(250)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(3200)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace
