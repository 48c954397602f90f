// The window's pictures on a 540 x 960 window (SDL's software renderer, no display): what a scene
// holds once drawn against what the same pictures take at their own size, the pixels a frame
// draws with and without blending, and the time to load a scene's pictures on its first frame.
#ifdef VANTRY_BENCH_WINDOW
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/sdl/Layout.h"
#include "platform/sdl/SceneRenderer.h"
#include "support/TestGame.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

struct Window {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> target{
      SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32), &SDL_FreeSurface};
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target.get());
  Window() {
    TTF_Init();
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  }
  ~Window() {
    SDL_DestroyRenderer(renderer);
    TTF_Quit();
  }
  std::unique_ptr<platform::SceneRenderer> scene() {
    return std::make_unique<platform::SceneRenderer>(renderer, [](const std::string&) {});
  }
  platform::Viewport area() const { return platform::letterbox(540, 960); }
};

void report(benchmark::State& state, const platform::SceneRenderer::Stats& s) {
  state.counters["pictures"] = static_cast<double>(s.textures);
  state.counters["held_MiB"] = static_cast<double>(s.textureBytes) / kMiB;
  state.counters["own_size_MiB"] = static_cast<double>(s.sourceBytes) / kMiB;
  state.counters["blended_px"] = s.blendedPixels;
  state.counters["opaque_px"] = s.opaquePixels;
}

// A scene three seconds in, its fades done: the first frame drawn loads its pictures.
void BM_WindowScenePictures(benchmark::State& state, const std::string& scene) {
  Window w;
  testing_support::TestGame g;
  g.step();
  if (scene != "Splash") g.load(scene);
  g.advance(3.0);
  platform::SceneRenderer::Stats last;
  for ([[maybe_unused]] auto _ : state) {
    auto r = w.scene();
    r->draw(g.world(), w.area());
    state.PauseTiming();
    r->draw(g.world(), w.area());
    last = r->stats();
    r.reset();
    state.ResumeTiming();
  }
  report(state, last);
}

// The menu, then the play scene: what is held once the play scene has drawn a frame.
void BM_WindowMenuThenPlay(benchmark::State& state) {
  Window w;
  platform::SceneRenderer::Stats last;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    testing_support::TestGame g;
    g.step();
    g.advance(3.0);
    auto r = w.scene();
    r->draw(g.world(), w.area());
    g.load("Gameplay");
    g.advance(3.0);
    state.ResumeTiming();
    r->draw(g.world(), w.area());
    state.PauseTiming();
    last = r->stats();
    r.reset();
    state.ResumeTiming();
  }
  report(state, last);
}

BENCHMARK_CAPTURE(BM_WindowScenePictures, Splash, std::string("Splash"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowScenePictures, Gameplay, std::string("Gameplay"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowScenePictures, Trovary, std::string("Trovary"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowMenuThenPlay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
#endif
