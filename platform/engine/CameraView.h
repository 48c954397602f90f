#pragma once
// The one mapping between the world and the screen: a camera's view laid over a screen of
// `width` x `height` pixels, its centre at the screen's centre and `halfHeight` world units above
// and below it. Presses and drawing both go through it, so what is drawn at a point is what a
// press there reaches.
#include <algorithm>

#include "platform/engine/Math.h"

namespace engine {

struct CameraView {
  float centreX = 0, centreY = 0;
  float halfHeight = 1;
  int width = 0, height = 0;  // screen pixels

  float pixelsPerUnit() const {
    return halfHeight > 0 ? static_cast<float>(height) / (2.0f * halfHeight) : 0.0f;
  }
  float halfWidth() const {
    return halfHeight * static_cast<float>(width) / static_cast<float>(std::max(1, height));
  }
  // Screen pixels from the screen's centre to a world point, y up.
  Vec2 fromCentre(float wx, float wy) const {
    float k = pixelsPerUnit();
    return {(wx - centreX) * k, (wy - centreY) * k};
  }
  // Screen pixels, origin bottom-left, to the world and back.
  Vec3 toWorld(float px, float py) const {
    float hw = halfWidth();
    return {centreX - hw + 2 * hw * px / static_cast<float>(std::max(1, width)),
            centreY - halfHeight + 2 * halfHeight * py / static_cast<float>(std::max(1, height)), 0};
  }
  Vec2 toScreen(const Vec3& p) const {
    float hw = halfWidth();
    return {(p.x - (centreX - hw)) / (2 * hw) * static_cast<float>(width),
            (p.y - (centreY - halfHeight)) / (2 * halfHeight) * static_cast<float>(height)};
  }
};

}  // namespace engine
