#pragma once
// A target to draw on without a display, read back whole: a surface with SDL's software renderer
// over it, or a hidden window of SDL's offscreen video driver with its OpenGL renderer (Mesa's
// software OpenGL through EGL, where it is installed).
#include <SDL.h>
#include <SDL_ttf.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VANTRY_CANVAS_LSAN 1
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace windowtest {

struct Rgba {
  int r, g, b, a;
};

class Canvas {
 public:
  enum class Kind { Software, OpenGl };
  Canvas(int w, int h, Kind kind = Kind::Software) : w_(w), h_(h) {
    TTF_Init();
    if (kind == Kind::OpenGl) {
#ifdef VANTRY_CANVAS_LSAN
      // Mesa's driver keeps what it allocates (its option strings among it) to the end of the
      // process and is unloaded before the leak check reads the heap, so its blocks cannot be
      // told apart by library: what is allocated while the OpenGL canvas lives is not reported.
      __lsan_disable();
      lsanOff_ = true;
#endif
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
      video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      window_ =
          video_ ? SDL_CreateWindow("canvas", 0, 0, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL) : nullptr;
      renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    } else {
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
      renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    }
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }
  ~Canvas() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    TTF_Quit();
#ifdef VANTRY_CANVAS_LSAN
    if (lsanOff_) __lsan_enable();
#endif
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  SDL_Renderer* renderer() const { return renderer_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  void read() {
    pixels_.assign(static_cast<size_t>(w_) * size_t(h_) * 4, 0);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels_.data(), w_ * 4);
  }
  Rgba at(int x, int y) const {
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * size_t(w_) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Bounding box of the pixels in rows y0..y1 that pass `test`: x0, y0, x1, y1 (inclusive), or all -1.
  template <class F>
  std::array<int, 4> box(F test, int fromRow = 0, int toRow = -1) const {
    std::array<int, 4> b{-1, -1, -1, -1};
    for (int y = fromRow; y <= (toRow < 0 ? h_ - 1 : toRow); ++y)
      for (int x = 0; x < w_; ++x)
        if (test(at(x, y))) {
          if (b[0] < 0) b = {x, y, x, y};
          b[0] = std::min(b[0], x);
          b[1] = std::min(b[1], y);
          b[2] = std::max(b[2], x);
          b[3] = std::max(b[3], y);
        }
    return b;
  }

 private:
  int w_, h_;
  bool video_ = false;
#ifdef VANTRY_CANVAS_LSAN
  bool lsanOff_ = false;
#endif
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::vector<uint8_t> pixels_;
};

}  // namespace windowtest
