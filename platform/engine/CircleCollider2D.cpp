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
  return radius * std::max(std::fabs(s.x), std::fabs(s.y));
}

Vec2 CircleCollider2D::worldCenter() const {
  Vec3 c = transform().transformPoint(Vec3(offset.x, offset.y, 0));
  return {c.x, c.y};
}

bool CircleCollider2D::overlapPoint(Vec2 p) const {
  b2CircleShape s = circleShape(*this);
  return s.TestPoint(worldXf(*this), b2Vec2(p.x, p.y));
}

void CircleCollider2D::bounds(Vec2& lo, Vec2& hi) const {
  Vec2 c = worldCenter();
  float r = worldRadius();
  lo = {c.x - r, c.y - r};
  hi = {c.x + r, c.y + r};
}

}  // namespace engine
