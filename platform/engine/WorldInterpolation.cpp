// Drawing between fixed ticks: the poses each object had before and after the last tick, and the
// pose drawn between them.
#include <algorithm>
#include <cmath>

#include "platform/engine/World.h"

namespace engine {

namespace {

// Moves bigger than these within one tick are jumps, drawn where they land.
constexpr float kJumpDistance = 1.0f;
constexpr float kJumpTurn = 45.0f;
constexpr float kJumpScale = 0.5f;

bool same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

float moved(const Vec3& a, const Vec3& b) { return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z); }

float largest(const Vec3& a, const Vec3& b) {
  return std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), std::abs(b.z - a.z)});
}

}  // namespace

void World::poseBeforeTick() {
  tickPoses_.clear();
  forEachObject(true, [&](GameObject& o) {
    const Transform& t = o.transform;
    Pose p{t.localPosition, t.localEulerAngles, t.localScale};
    tickPoses_.emplace(&o, TickPose{o.id(), p, p});
  });
}

void World::poseAfterTick() {
  // Objects destroyed in the tick are only freed at the end of the frame.
  for (auto& [object, pose] : tickPoses_) {
    const Transform& t = object->transform;
    pose.after = {t.localPosition, t.localEulerAngles, t.localScale};
  }
}

void World::beginInterpolatedDraw() {
  drawnPoses_.clear();
  if (!interpolate_ || paused_ || tickPoses_.empty()) return;
  const float alpha = static_cast<float>(std::clamp(accumulator_ / kFixedStep, 0.0, 1.0));
  forEachObject(true, [&](GameObject& o) {
    auto it = tickPoses_.find(&o);
    if (it == tickPoses_.end() || it->second.id != o.id()) return;
    const Pose& before = it->second.before;
    const Pose& after = it->second.after;
    Transform& t = o.transform;
    // Moved since the tick (in a frame tick or a routine), or still: drawn as it is.
    if (!same(t.localPosition, after.position) || !same(t.localEulerAngles, after.angles) ||
        !same(t.localScale, after.scale))
      return;
    if (same(before.position, after.position) && same(before.angles, after.angles) &&
        same(before.scale, after.scale))
      return;
    if (moved(before.position, after.position) > kJumpDistance ||
        largest(before.angles, after.angles) > kJumpTurn || largest(before.scale, after.scale) > kJumpScale)
      return;
    drawnPoses_.emplace_back(&o, after);
    t.localPosition = lerp(before.position, after.position, alpha);
    t.localEulerAngles = lerp(before.angles, after.angles, alpha);
    t.localScale = lerp(before.scale, after.scale, alpha);
  });
}

void World::endInterpolatedDraw() {
  for (auto& [object, pose] : drawnPoses_) {
    object->transform.localPosition = pose.position;
    object->transform.localEulerAngles = pose.angles;
    object->transform.localScale = pose.scale;
  }
  drawnPoses_.clear();
}

}  // namespace engine
