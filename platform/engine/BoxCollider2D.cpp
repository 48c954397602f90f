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
  b2PolygonShape s = boxShape(*this);
  return s.TestPoint(worldXf(*this), b2Vec2(p.x, p.y));
}

void BoxCollider2D::bounds(Vec2& lo, Vec2& hi) const {
  b2PolygonShape s = boxShape(*this);
  b2AABB box;
  s.ComputeAABB(&box, worldXf(*this), 0);
  lo = {box.lowerBound.x, box.lowerBound.y};
  hi = {box.upperBound.x, box.upperBound.y};
}

}  // namespace engine
