/*
 * Derives a rasteriser thread count from a drawable's pixels and keeps it in the environment for
 * as long as a SoftwareThreads object lives. That object has to exist when the first GL context is
 * made and may go afterwards. The remaining functions tell which renderer came out of it, asking
 * the current GL context for its name.
 */
#include "platform/sdl/SoftwareThreads.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {
constexpr const char* kVariable = "LP_NUM_THREADS";
constexpr int64_t kPixelsPerThread = 1'000'000;
constexpr int kMostThreads = 8;
}  // namespace

int softwareThreadsFor(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // Widened before multiplying, so large sizes cannot overflow int.
  int64_t pixels = int64_t{width} * height;
  // Taking one off keeps an exact million in the lower step: 1,000,000 pixels give 0, 1,000,001
  // give 1, and 1920 x 1080 (2,073,600) gives 2. Above 8,000,000 it stays at 8.
  return static_cast<int>(std::clamp<int64_t>((pixels - 1) / kPixelsPerThread, 0, kMostThreads));
}

SoftwareThreads::SoftwareThreads(int width, int height) {
  // Even an empty value counts as set. chosen_ then stays -1, which tells the destructor to leave
  // the variable alone.
  if (std::getenv(kVariable)) return;
  chosen_ = softwareThreadsFor(width, height);
  if (setenv(kVariable, std::to_string(chosen_).c_str(), 0) != 0) chosen_ = -1;
}

SoftwareThreads::~SoftwareThreads() {
  // Zero is a real choice, so it is removed too.
  if (chosen_ >= 0) unsetenv(kVariable);
}

SoftwareThreads softwareThreadsForWindow(SDL_Window* window, bool fullscreen) {
  int w = 0, h = 0;
  SDL_Rect screen;
  // A failed display lookup is negative and falls back to display 0; if the bounds cannot be read
  // either, the window's own size is used.
  if (fullscreen && SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &screen) == 0) {
    w = screen.w;
    h = screen.h;
  } else {
    SDL_GetWindowSizeInPixels(window, &w, &h);
  }
  // Built directly in the caller's object, since the class cannot be copied; the variable is
  // therefore unset just once.
  return SoftwareThreads(w, h);
}

std::string describeRenderer(SDL_Renderer* renderer, int chosenThreads) {
  SDL_RendererInfo info;
  std::string line = "Window: drawing with ";
  line += SDL_GetRendererInfo(renderer, &info) == 0 && info.name ? info.name : "an unknown renderer";
  std::string gl = currentGlRenderer();
  if (!gl.empty()) line += " (" + gl + ")";
  if (softwareGl(gl))
    line += chosenThreads >= 0 ? ", " + std::to_string(chosenThreads) + " rasteriser threads"
                               : ", rasteriser threads as LP_NUM_THREADS says";
  return line;
}

std::string currentGlRenderer() {
  if (!SDL_GL_GetCurrentContext()) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

bool softwareGl(const std::string& rendererName) {
  // Matched as a substring because the name carries details after it, as in "llvmpipe (LLVM ...)".
  for (const char* soft : {"llvmpipe", "softpipe", "swrast"})
    if (rendererName.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace platform
