#pragma once
// Batched triangles over SDL_RenderGeometry: pictures placed as quads, and the flat or shaded
// shapes the video view is drawn from. Consecutive draws with one texture go out in one call.
#include <SDL.h>

#include <vector>

#include "platform/sdl/Quad.h"
#include "platform/sdl/VideoLayout.h"

namespace platform {

class Painter {
 public:
  explicit Painter(SDL_Renderer* renderer) : renderer_(renderer) {}

  // `blend` false: the picture replaces what lies behind it (opaque pictures drawn at full alpha).
  void quad(SDL_Texture* texture, const Quad& q, SDL_Color color, bool blend = true);
  void rect(const RectF& r, SDL_Color top, SDL_Color bottom);
  void rect(const RectF& r, SDL_Color color) { rect(r, color, color); }
  void circle(float cx, float cy, float radius, SDL_Color color, int segments = 32);
  // A star of `points` tips between the two radii, lighter at its centre.
  void star(float cx, float cy, float outer, float inner, int points, float turnDeg, SDL_Color centre,
            SDL_Color tips);
  // A thick straight line.
  void line(float x0, float y0, float x1, float y1, float width, SDL_Color color);
  // Sends what is batched; call before anything draws outside the painter.
  void flush();

 private:
  void use(SDL_Texture* texture, bool blend = true);
  int vertex(float x, float y, SDL_Color c, float u = 0, float v = 0);

  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  bool blend_ = true;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace platform
