// A box collider: follows the transform's position, scale and rotation.
#include "platform/engine/Builtins.h"
#include "platform/engine/ColliderShapes.h"
#include "platform/engine/World.h"

namespace engine {

void BoxCollider2D::describe(Fields& f) {
  Collider2D::describe(f);
  ENGINE_FIELD(f, size);
}

bool BoxCollider2D::overlapPoint(Vec2 p) const {
  // The place is worked out on each call, so the test follows the transform without any stored
  // shape to refresh.
  ColliderPlace at = placeOf(*this);
  return boxShape(*this, at.scale).TestPoint(at.xf, b2Vec2(p.x, p.y));
}

void BoxCollider2D::bounds(Vec2& lo, Vec2& hi) const {
  ColliderPlace at = placeOf(*this);
  b2AABB box;
  // This box is axis-aligned, so it outgrows a turned collider: a 1 by 1 square at 45 degrees
  // needs at least 1.41 each way.
  boxShape(*this, at.scale).ComputeAABB(&box, at.xf, 0);
  lo = {box.lowerBound.x, box.lowerBound.y};
  hi = {box.upperBound.x, box.upperBound.y};
}

}  // namespace engine
