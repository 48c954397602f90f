// The floor for a steady frame: a bare SDL2 window of the game's size that presents N frames
// (the first argument, default 1), emptying the event queue and clearing each, capped at 60 Hz.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 1;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "bare frames: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 540, 960, SDL_WINDOW_SHOWN);
  if (!window) {
    std::fprintf(stderr, "bare frames: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
  for (int i = 0; r && i < frames; ++i) {
    const Uint64 start = SDL_GetPerformanceCounter();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(r, 30, 120, 200, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) * tick;
    if (frames > 1 && spent < 1.0 / 60) SDL_Delay(static_cast<Uint32>((1.0 / 60 - spent) * 1000));
  }
  if (r) SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
