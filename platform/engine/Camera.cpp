// The orthographic camera: its view and the screen-to-world mapping.
#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void Camera::describe(Fields& f) {
  f.field("orthographicSize", orthographicSize);
  f.field("background", background);
}

CameraView Camera::view() const { return view(world().screenWidth, world().screenHeight); }

CameraView Camera::view(int width, int height) const {
  Vec3 c = transform().position();
  return {c.x, c.y, orthographicSize, width, height};
}

}  // namespace engine
