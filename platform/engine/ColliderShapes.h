#pragma once
// Box2D shapes for the colliders, shared by the collider files (the engine's own; the game never sees it).
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Builtins.h"
#include "platform/engine/GameObject.h"

namespace engine {

inline b2Transform worldXf(const Collider2D& c) {
  const Transform& t = c.transform();
  Vec3 center = t.transformPoint(Vec3(c.offset.x, c.offset.y, 0));
  b2Transform xf;
  xf.Set(b2Vec2(center.x, center.y), t.rotationZ() * kDegToRad);
  return xf;
}

inline b2CircleShape circleShape(const CircleCollider2D& c) {
  b2CircleShape s;
  s.m_p.SetZero();
  s.m_radius = std::max(c.worldRadius(), 1e-4f);
  return s;
}

inline b2PolygonShape boxShape(const BoxCollider2D& c) {
  Vec3 sc = c.transform().lossyScale();
  b2PolygonShape s;
  s.SetAsBox(std::max(std::fabs(c.size.x * sc.x) / 2, 1e-4f),
             std::max(std::fabs(c.size.y * sc.y) / 2, 1e-4f));
  return s;
}

}  // namespace engine
