// The orthographic camera: its view and the screen-to-world mapping.
#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void Camera::describe(Fields& f) {
  ENGINE_FIELD(f, orthographicSize);
  ENGINE_FIELD(f, background);
}

CameraView Camera::view() const { return view(world().screenWidth, world().screenHeight); }

CameraView Camera::view(int width, int height) const {
  Vec3 c = transform().position();
  return {c.x, c.y, orthographicSize, width, height};
}

}  // namespace engine
