#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/asset_gen/Color.h"

namespace assetgen {

struct Vec2 {
  float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec2 a) { return std::sqrt(dot(a, a)); }
inline Vec2 rotate(Vec2 v, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

struct Box {
  float x0, y0, x1, y1;
};

// Colour stops of a gradient, positions 0..1 in ascending order.
using Stops = std::vector<std::pair<float, Color>>;
Color sampleStops(const Stops& stops, float t);

// An RGBA picture in premultiplied float channels; y grows downwards, pixel centres at +0.5.
class Canvas {
 public:
  Canvas() = default;
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h) * 4, 0.0f) {}

  int width() const { return w_; }
  int height() const { return h_; }
  float* at(int x, int y) { return &px_[(size_t(y) * size_t(w_) + size_t(x)) * 4]; }
  const float* at(int x, int y) const { return &px_[(size_t(y) * size_t(w_) + size_t(x)) * 4]; }
  float alphaAt(int x, int y) const { return (x < 0 || y < 0 || x >= w_ || y >= h_) ? 0.0f : at(x, y)[3]; }

  void clear(const Color& c);
  // Source-over of a straight colour with extra coverage.
  void blend(int x, int y, const Color& c, float coverage) {
    float a = c.a * coverage;
    if (a <= 0) return;
    float* p = at(x, y);
    float k = 1 - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
  }

  // Fills where the signed distance (pixels, negative inside) is below zero, anti-aliased over
  // `soft` pixels; paint(x, y) gives the straight colour there.
  template <class Sdf, class Paint>
  void fill(Box box, Sdf sdf, Paint paint, float soft = 1.0f) {
    int x0 = std::max(0, int(std::floor(box.x0)) - 2), y0 = std::max(0, int(std::floor(box.y0)) - 2);
    int x1 = std::min(w_, int(std::ceil(box.x1)) + 2), y1 = std::min(h_, int(std::ceil(box.y1)) + 2);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
        float cov = clamp01(0.5f - sdf(fx, fy) / soft);
        if (cov > 0) blend(x, y, paint(fx, fy), cov);
      }
  }
  template <class Sdf>
  void fillColor(Box box, Sdf sdf, const Color& c, float soft = 1.0f) {
    fill(
        box, sdf, [&](float, float) { return c; }, soft);
  }
  // Paints every pixel with a colour function (for skies and full-picture gradients).
  template <class Paint>
  void paintAll(Paint paint) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) blend(x, y, paint(float(x) + 0.5f, float(y) + 0.5f), 1.0f);
  }
  // Fills everything below the curve y = top(x), anti-aliased vertically (terrain, waves).
  template <class Top, class Paint>
  void fillBelow(Top top, Paint paint, float x0 = 0, float x1 = 1e9f) {
    int xa = std::max(0, int(x0)), xb = std::min(w_, int(std::ceil(x1)));
    for (int x = xa; x < xb; ++x) {
      float fx = float(x) + 0.5f, t = top(fx);
      int ys = std::max(0, int(std::floor(t)) - 1);
      for (int y = ys; y < h_; ++y) {
        float fy = float(y) + 0.5f, cov = clamp01(fy - t + 0.5f);
        if (cov > 0) blend(x, y, paint(fx, fy), cov);
      }
    }
  }

  // Draws src scaled by `scale` and rotated (radians) with its centre at (cx, cy), bilinear.
  void draw(const Canvas& src, float cx, float cy, float scale = 1, float opacity = 1, float rotation = 0);
  // Multiplies alpha by a mask canvas's alpha (same size): clips a layer to a shape.
  void clipTo(const Canvas& mask);
  // Replaces the colour of every pixel by c, keeping alpha (silhouettes, shadows).
  Canvas tinted(const Color& c) const;
  Canvas blurred(float radius) const;
  // Bicubic (Catmull-Rom) resize to w x h.
  Canvas resized(int w, int h) const;
  // Distance in pixels from each pixel to the nearest pixel whose alpha is at least 0.5.
  std::vector<float> distanceOutside() const;
  // Adds a solid ring of `width` pixels around the opaque shape, behind it.
  Canvas outlined(float width, const Color& c) const;
  void adjustHsv(float hueDegrees, float saturation, float value);
  // Trims to the opaque area's bounding box; returns (x, y) of the box in the old canvas.
  Box opaqueBounds(float threshold = 0.02f) const;

  // 8-bit straight RGBA (or RGB when `opaque`) rows for the PNG writer.
  std::vector<uint8_t> toBytes(bool opaque) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<float> px_;
};

// Signed distances, in pixels, negative inside.
inline float sdCircle(float x, float y, Vec2 c, float r) { return length(Vec2{x, y} - c) - r; }
float sdEllipse(float x, float y, Vec2 c, float rx, float ry);
float sdRoundRect(float x, float y, Vec2 c, float hw, float hh, float radius);
float sdSegment(float x, float y, Vec2 a, Vec2 b, float r);
float sdPolygon(float x, float y, const std::vector<Vec2>& pts);
std::vector<Vec2> starPoints(Vec2 c, float outer, float inner, int points, float rotationRad);
Box boundsOf(const std::vector<Vec2>& pts, float pad = 2);

// Egg outline: height h, width w, centred at c; narrower at the top by `pointy` (0..0.4).
float sdEgg(float x, float y, Vec2 c, float w, float h, float pointy);

// A tiny deterministic generator (splitmix64); the same seed always gives the same pictures.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float uniform() { return float(next() >> 40) / float(1ull << 24); }
  float range(float a, float b) { return a + (b - a) * uniform(); }
  int integer(int lo, int hiExclusive) { return lo + int(next() % uint64_t(hiExclusive - lo)); }

 private:
  uint64_t s_;
};

}  // namespace assetgen
