#pragma once
// The four screen corners of a picture placed in the world, and the colour bytes of a tint.
// Pure arithmetic, testable without a display.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/sdl/Layout.h"

namespace platform {

struct QuadCorner {
  ScreenPoint p;
  float u = 0, v = 0;  // texture coordinates, 0..1, origin at the image's top-left
};

// Corners in the order top-left, top-right, bottom-right, bottom-left of the image as drawn
// unflipped; two triangles (0, 1, 2) and (0, 2, 3) cover it.
using Quad = std::array<QuadCorner, 4>;

struct Placement {
  float x = 0, y = 0;            // world position of the picture's centre
  float width = 0, height = 0;   // world size before scale
  float rotation = 0;            // degrees, counter-clockwise
  float scaleX = 1, scaleY = 1;  // negative scale mirrors
  bool flipX = false, flipY = false;
  // Where the position sits on the picture, as a share of its size from the centre
  // (-0.5 is the left or bottom edge): text aligns by it.
  float anchorX = 0, anchorY = 0;
};

// Screen positions a hair off a pixel edge (float noise) would cover one row or column too many on
// rasterisers that truncate: they are rounded to 1/256 of a pixel.
inline float snapPixel(float v) { return std::round(v * 256.0f) / 256.0f; }

inline Quad placeQuad(const Projection& proj, const Placement& pl) {
  const float lx[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
  const float ly[4] = {0.5f, 0.5f, -0.5f, -0.5f};
  const float us[4] = {0, 1, 1, 0};
  const float vs[4] = {0, 0, 1, 1};
  float rad = pl.rotation * 3.14159265358979323846f / 180.0f;
  float c = std::cos(rad), s = std::sin(rad);
  Quad q;
  for (int i = 0; i < 4; ++i) {
    float ox = (lx[i] - pl.anchorX) * pl.width * pl.scaleX;
    float oy = (ly[i] - pl.anchorY) * pl.height * pl.scaleY;
    float wx = pl.x + ox * c - oy * s;
    float wy = pl.y + ox * s + oy * c;
    ScreenPoint sp = proj.toScreen(wx, wy);
    q[i].p = {snapPixel(sp.x), snapPixel(sp.y)};
    q[i].u = pl.flipX ? 1.0f - us[i] : us[i];
    q[i].v = pl.flipY ? 1.0f - vs[i] : vs[i];
  }
  return q;
}

// Whether any part of the quad can touch the viewport (a cheap bounding-box test).
// The part of a placed picture between texture shares (u0, v0) and (u1, v1), its corners keeping
// their texture coordinates: the quad of a texture that holds only that part.
inline Quad partOf(const Quad& q, float u0, float v0, float u1, float v1) {
  // A placed quad is a parallelogram: the point at (u, v) is an affine mix of three corners.
  const QuadCorner *o = q.data(), *du = q.data(), *dv = q.data();
  for (const QuadCorner& c : q) {
    if (c.u == 0 && c.v == 0) o = &c;
    if (c.u == 1 && c.v == 0) du = &c;
    if (c.u == 0 && c.v == 1) dv = &c;
  }
  auto at = [&](float u, float v) {
    return ScreenPoint{o->p.x + u * (du->p.x - o->p.x) + v * (dv->p.x - o->p.x),
                       o->p.y + u * (du->p.y - o->p.y) + v * (dv->p.y - o->p.y)};
  };
  Quad out = q;
  for (QuadCorner& c : out) c.p = at(u0 + c.u * (u1 - u0), v0 + c.v * (v1 - v0));
  return out;
}

inline bool quadTouches(const Quad& q, const Viewport& v) {
  float x0 = q[0].p.x, x1 = x0, y0 = q[0].p.y, y1 = y0;
  for (auto& c : q) {
    x0 = std::min(x0, c.p.x);
    x1 = std::max(x1, c.p.x);
    y0 = std::min(y0, c.p.y);
    y1 = std::max(y1, c.p.y);
  }
  return x1 >= static_cast<float>(v.x) && x0 <= static_cast<float>(v.x + v.w) &&
         y1 >= static_cast<float>(v.y) && y0 <= static_cast<float>(v.y + v.h);
}

// Whether the quad covers the whole viewport, so nothing drawn before an opaque picture in it shows.
inline bool quadCovers(const Quad& q, const Viewport& v) {
  if (v.empty()) return false;
  const float cx[4] = {static_cast<float>(v.x), static_cast<float>(v.x + v.w), static_cast<float>(v.x + v.w),
                       static_cast<float>(v.x)};
  const float cy[4] = {static_cast<float>(v.y), static_cast<float>(v.y), static_cast<float>(v.y + v.h),
                       static_cast<float>(v.y + v.h)};
  // Inside a convex quad of either winding: on the same side of all four edges.
  for (int k = 0; k < 4; ++k) {
    bool left = false, right = false;
    for (int i = 0; i < 4; ++i) {
      const ScreenPoint& a = q[i].p;
      const ScreenPoint& b = q[(i + 1) % 4].p;
      float cross = (b.x - a.x) * (cy[k] - a.y) - (b.y - a.y) * (cx[k] - a.x);
      if (cross > 0) left = true;
      if (cross < 0) right = true;
    }
    if (left && right) return false;
  }
  // A quad squashed to a line has no inside.
  float area = 0;
  for (int i = 0; i < 4; ++i) area += q[i].p.x * q[(i + 1) % 4].p.y - q[(i + 1) % 4].p.x * q[i].p.y;
  return area != 0;
}

// The screen pixels the quad covers inside the viewport (its area, scaled by the share of its
// bounding box inside the viewport).
inline float quadPixels(const Quad& q, const Viewport& v) {
  float area = 0, x0 = q[0].p.x, x1 = x0, y0 = q[0].p.y, y1 = y0;
  for (int i = 0; i < 4; ++i) {
    area += q[i].p.x * q[(i + 1) % 4].p.y - q[(i + 1) % 4].p.x * q[i].p.y;
    x0 = std::min(x0, q[i].p.x);
    x1 = std::max(x1, q[i].p.x);
    y0 = std::min(y0, q[i].p.y);
    y1 = std::max(y1, q[i].p.y);
  }
  float box = (x1 - x0) * (y1 - y0);
  if (!(box > 0)) return 0;
  float inW = std::min(x1, static_cast<float>(v.x + v.w)) - std::max(x0, static_cast<float>(v.x));
  float inH = std::min(y1, static_cast<float>(v.y + v.h)) - std::max(y0, static_cast<float>(v.y));
  if (inW <= 0 || inH <= 0) return 0;
  return std::fabs(area) * 0.5f * (inW * inH / box);
}

// A colour channel 0..1 as a byte; out-of-range values clamp, NaN is 0.
inline uint8_t channelByte(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(c * 255.0f));
}

}  // namespace platform
