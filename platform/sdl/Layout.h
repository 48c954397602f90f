#pragma once
// Where the portrait game area sits in the window, and how window points and world points
// map onto it. Pure arithmetic, so it is testable without a display.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/CameraView.h"

namespace platform {

// A rectangle in drawable pixels, origin top-left.
struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const Viewport&) const = default;
};

constexpr int kAspectW = 9;
constexpr int kAspectH = 16;

// The largest area of the given aspect centred in a drawable of `w` x `h` pixels; the rest
// of the window stays as bars, so the layout never stretches.
inline Viewport letterbox(int w, int h, int aspectW = kAspectW, int aspectH = kAspectH) {
  if (w <= 0 || h <= 0 || aspectW <= 0 || aspectH <= 0) return {};
  Viewport v;
  if (int64_t{w} * aspectH > int64_t{h} * aspectW) {
    v.h = h;
    v.w = std::clamp(static_cast<int>(std::lround(static_cast<double>(h) * aspectW / aspectH)), 1, w);
  } else {
    v.w = w;
    v.h = std::clamp(static_cast<int>(std::lround(static_cast<double>(w) * aspectH / aspectW)), 1, h);
  }
  v.x = (w - v.w) / 2;
  v.y = (h - v.h) / 2;
  return v;
}

// A point of the game area in pixels with the origin at its bottom-left, as the camera takes it.
struct GamePoint {
  bool inside = false;
  float x = 0, y = 0;
};

// A window point (window coordinates, which are not drawable pixels on high-density screens:
// `scaleX`/`scaleY` are drawable size over window size) into the game area.
inline GamePoint windowToGame(float wx, float wy, float scaleX, float scaleY, const Viewport& v) {
  float px = wx * scaleX - static_cast<float>(v.x);
  float py = wy * scaleY - static_cast<float>(v.y);
  GamePoint g;
  g.inside = !v.empty() && px >= 0 && py >= 0 && px < static_cast<float>(v.w) && py < static_cast<float>(v.h);
  g.x = px;
  g.y = static_cast<float>(v.h) - py;
  return g;
}

// A point on screen in drawable pixels, origin top-left.
struct ScreenPoint {
  float x = 0, y = 0;
};

// A camera's view laid over the game area, whose origin is the window's top-left and whose y
// runs down; the mapping itself is the camera's.
struct Projection {
  engine::CameraView view;  // over a screen of the area's size
  Viewport area;

  float pixelsPerUnit() const { return view.pixelsPerUnit(); }
  ScreenPoint toScreen(float wx, float wy) const {
    engine::Vec2 o = view.fromCentre(wx, wy);
    return {static_cast<float>(area.x) + 0.5f * static_cast<float>(area.w) + o.x,
            static_cast<float>(area.y) + 0.5f * static_cast<float>(area.h) - o.y};
  }
};

}  // namespace platform
