#pragma once
// The trigger pass's broad phase: which colliders' boxes overlap, at a cost that grows with the
// overlaps rather than the square of the colliders.
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

class Collider2D;

class Broadphase {
 public:
  struct Item {
    Collider2D* collider;
    Vec2 lo, hi;  // world bounds
    bool body;    // the collider's object has a body
  };

  Broadphase();
  ~Broadphase();
  Broadphase(const Broadphase&) = delete;
  Broadphase& operator=(const Broadphase&) = delete;

  // The index pairs (i < j) of items whose bounds overlap or touch, where at least one has a body.
  // Colliders missing from `items` since the last call are dropped.
  void overlappingPairs(const std::vector<Item>& items, std::vector<std::pair<size_t, size_t>>& out);
  // Forgets every collider (their objects are freed).
  void clear();

 private:
  static constexpr size_t kFewColliders = 32;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
