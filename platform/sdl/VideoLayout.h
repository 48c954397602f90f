#pragma once
// Layout and countdown of the ad network's full-screen video. Pure, testable without a display.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/sdl/Layout.h"

namespace platform {

struct RectF {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  RectF inflated(float by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
};

// The close button, drawn in the top-right corner of the game area.
inline RectF videoCloseButton(const Viewport& v) {
  float side = std::max(28.0f, 0.1f * static_cast<float>(v.w));
  float margin = 0.035f * static_cast<float>(v.w);
  return {static_cast<float>(v.x + v.w) - margin - side, static_cast<float>(v.y) + margin, side, side};
}

// Presses land on the close button a little outside what is drawn: fingers are wide.
inline bool videoCloseHit(const Viewport& v, float px, float py) {
  RectF r = videoCloseButton(v);
  return r.inflated(0.25f * r.w).contains(px, py);
}

// Whole seconds left until the reward, counting down to 0 at the end.
inline int rewardCountdown(double elapsed, double length) {
  double left = length - elapsed;
  if (!(left > 0.0)) return 0;
  return static_cast<int>(std::ceil(left - 1e-9));
}

inline std::string rewardCountdownText(int secondsLeft) {
  return secondsLeft > 0 ? "Reward in " + std::to_string(secondsLeft) : "Reward earned!";
}

// Share of the video played, 0..1.
inline float videoProgress(double elapsed, double length) {
  if (!(length > 0.0)) return 1.0f;
  return static_cast<float>(std::clamp(elapsed / length, 0.0, 1.0));
}

}  // namespace platform
