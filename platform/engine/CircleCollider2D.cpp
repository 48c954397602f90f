// A circle collider: centre and radius follow the transform.
#include <algorithm>
#include <cmath>

#include "platform/engine/Builtins.h"
#include "platform/engine/ColliderShapes.h"
#include "platform/engine/World.h"

namespace engine {

void CircleCollider2D::describe(Fields& f) {
  Collider2D::describe(f);
  ENGINE_FIELD(f, radius);
}

float CircleCollider2D::worldRadius() const {
  Vec3 s = transform().lossyScale();
  // The larger axis scale wins, as a circle cannot stretch: radius 0.5 at scale (2, -3) gives 1.5.
  return radius * std::max(std::fabs(s.x), std::fabs(s.y));
}

Vec2 CircleCollider2D::worldCenter() const {
  Vec3 c = transform().transformPoint(Vec3(offset.x, offset.y, 0));
  return {c.x, c.y};
}

bool CircleCollider2D::overlapPoint(Vec2 p) const {
  ColliderPlace at = placeOf(*this);
  return circleShape(*this, at.scale).TestPoint(at.xf, b2Vec2(p.x, p.y));
}

void CircleCollider2D::bounds(Vec2& lo, Vec2& hi) const {
  // The centre and the scale of one placement: worldCenter() and worldRadius() walk twice.
  Transform::Placement at = transform().placement(Vec3(offset.x, offset.y, 0));
  float r = radius * std::max(std::fabs(at.scale.x), std::fabs(at.scale.y));
  lo = {at.point.x - r, at.point.y - r};
  hi = {at.point.x + r, at.point.y + r};
}

}  // namespace engine
