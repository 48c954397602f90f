#include "platform/sdl/Painter.h"

#include <cmath>

namespace platform {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

void Painter::use(SDL_Texture* texture, bool blend) {
  if (texture != texture_ || blend != blend_) {
    flush();
    texture_ = texture;
    blend_ = blend;
  }
}

int Painter::vertex(float x, float y, SDL_Color c, float u, float v) {
  vertices_.push_back(SDL_Vertex{SDL_FPoint{x, y}, c, SDL_FPoint{u, v}});
  return static_cast<int>(vertices_.size()) - 1;
}

void Painter::flush() {
  if (!indices_.empty()) {
    // The mode goes with the texture, and one texture may be drawn both ways in a frame.
    if (texture_) SDL_SetTextureBlendMode(texture_, blend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer_, texture_, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
  }
  vertices_.clear();
  indices_.clear();
}

void Painter::quad(SDL_Texture* texture, const Quad& q, SDL_Color color, bool blend) {
  use(texture, blend);
  int base = static_cast<int>(vertices_.size());
  for (auto& c : q) vertex(c.p.x, c.p.y, color, c.u, c.v);
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void Painter::rect(const RectF& r, SDL_Color top, SDL_Color bottom) {
  use(nullptr);
  int a = vertex(r.x, r.y, top), b = vertex(r.x + r.w, r.y, top);
  int c = vertex(r.x + r.w, r.y + r.h, bottom), d = vertex(r.x, r.y + r.h, bottom);
  for (int i : {a, b, c, a, c, d}) indices_.push_back(i);
}

void Painter::circle(float cx, float cy, float radius, SDL_Color color, int segments) {
  use(nullptr);
  int centre = vertex(cx, cy, color);
  int first = static_cast<int>(vertices_.size());
  for (int i = 0; i < segments; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    vertex(cx + radius * std::cos(a), cy + radius * std::sin(a), color);
  }
  for (int i = 0; i < segments; ++i) {
    indices_.push_back(centre);
    indices_.push_back(first + i);
    indices_.push_back(first + (i + 1) % segments);
  }
}

void Painter::star(float cx, float cy, float outer, float inner, int points, float turnDeg, SDL_Color centre,
                   SDL_Color tips) {
  use(nullptr);
  int mid = vertex(cx, cy, centre);
  int first = static_cast<int>(vertices_.size());
  int n = points * 2;
  for (int i = 0; i < n; ++i) {
    float a = (turnDeg - 90.0f) * kPi / 180.0f + kPi * static_cast<float>(i) / static_cast<float>(points);
    float r = i % 2 == 0 ? outer : inner;
    vertex(cx + r * std::cos(a), cy + r * std::sin(a), i % 2 == 0 ? tips : centre);
  }
  for (int i = 0; i < n; ++i) {
    indices_.push_back(mid);
    indices_.push_back(first + i);
    indices_.push_back(first + (i + 1) % n);
  }
}

void Painter::line(float x0, float y0, float x1, float y1, float width, SDL_Color color) {
  float dx = x1 - x0, dy = y1 - y0;
  float len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0) return;
  float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
  use(nullptr);
  int a = vertex(x0 + nx, y0 + ny, color), b = vertex(x1 + nx, y1 + ny, color);
  int c = vertex(x1 - nx, y1 - ny, color), d = vertex(x0 - nx, y0 - ny, color);
  for (int i : {a, b, c, a, c, d}) indices_.push_back(i);
}

}  // namespace platform
