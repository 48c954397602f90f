// The orthographic camera: its view and the screen-to-world mapping.
#include <algorithm>
#include <cmath>

#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void Camera::describe(Fields& f) {
  ENGINE_FIELD(f, orthographicSize);
  ENGINE_FIELD(f, background);
}

float Camera::halfWidth() const {
  const World& w = world();
  return orthographicSize * static_cast<float>(w.screenWidth) /
         static_cast<float>(std::max(1, w.screenHeight));
}

Vec3 Camera::screenToWorld(float px, float py) const {
  const World& w = world();
  Vec3 c = transform().position();
  float hw = halfWidth();
  float x = c.x - hw + 2 * hw * px / static_cast<float>(std::max(1, w.screenWidth));
  float y =
      c.y - orthographicSize + 2 * orthographicSize * py / static_cast<float>(std::max(1, w.screenHeight));
  return {x, y, 0};
}

Vec2 Camera::worldToScreen(const Vec3& p) const {
  const World& w = world();
  Vec3 c = transform().position();
  float hw = halfWidth();
  return {(p.x - (c.x - hw)) / (2 * hw) * static_cast<float>(w.screenWidth),
          (p.y - (c.y - orthographicSize)) / (2 * orthographicSize) * static_cast<float>(w.screenHeight)};
}

}  // namespace engine
