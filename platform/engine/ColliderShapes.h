#pragma once
// Box2D shapes for the colliders, shared by the collider files (the engine's own; the game never sees it).
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Builtins.h"
#include "platform/engine/GameObject.h"

namespace engine {

// Where a collider is, worked out once for its shape and its placing.
struct ColliderPlace {
  b2Transform xf;
  Vec3 scale;  // the transform's lossy scale
};

inline ColliderPlace placeOf(const Collider2D& c) {
  Transform::Placement p = c.transform().placement(Vec3(c.offset.x, c.offset.y, 0));
  ColliderPlace out;
  out.xf.Set(b2Vec2(p.point.x, p.point.y), p.rotation * kDegToRad);
  out.scale = p.scale;
  return out;
}

inline b2CircleShape circleShape(const CircleCollider2D& c, const Vec3& scale) {
  b2CircleShape s;
  s.m_p.SetZero();
  s.m_radius = std::max(c.radius * std::max(std::fabs(scale.x), std::fabs(scale.y)), 1e-4f);
  return s;
}

inline b2PolygonShape boxShape(const BoxCollider2D& c, const Vec3& scale) {
  b2PolygonShape s;
  s.SetAsBox(std::max(std::fabs(c.size.x * scale.x) / 2, 1e-4f),
             std::max(std::fabs(c.size.y * scale.y) / 2, 1e-4f));
  return s;
}

}  // namespace engine
