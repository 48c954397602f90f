// What every collider shares, and the overlap test between two of them.
#include "platform/engine/Builtins.h"
#include "platform/engine/ColliderShapes.h"
#include "platform/engine/World.h"

namespace engine {

void Collider2D::describe(Fields& f) {
  ENGINE_FIELD(f, offset);
  ENGINE_FIELD(f, isTrigger);
  // The flag sits behind a setter, so it passes through a local. With no "enabled" key, `on` keeps
  // the current value and setEnabled returns at once.
  bool on = enabled();
  f.field("enabled", on);
  if (f.loading()) setEnabled(on);
}

// The walk starts at the collider's own object, so a body there wins over one on a parent.
Rigidbody2D* Collider2D::attachedBody() const {
  for (const GameObject* o = &gameObject(); o; o = o->parent())
    if (auto* b = o->firstBody()) return b;
  return nullptr;
}

bool shapesOverlap(const Collider2D& a, const Collider2D& b) {
  auto shapeOf = [](const Collider2D& c, const Vec3& scale, b2CircleShape& circle,
                    b2PolygonShape& poly) -> const b2Shape* {
    if (c.isCircleCollider()) {
      circle = circleShape(static_cast<const CircleCollider2D&>(c), scale);
      return &circle;
    }
    poly = boxShape(static_cast<const BoxCollider2D&>(c), scale);
    return &poly;
  };
  ColliderPlace at = placeOf(a), bt = placeOf(b);
  // shapeOf returns a pointer into one of these, so they must outlive the overlap test.
  b2CircleShape ca, cb;
  b2PolygonShape pa, pb;
  const b2Shape* sa = shapeOf(a, at.scale, ca, pa);
  const b2Shape* sb = shapeOf(b, bt.scale, cb, pb);
  return b2TestOverlap(sa, 0, sb, 0, at.xf, bt.xf);
}

}  // namespace engine
