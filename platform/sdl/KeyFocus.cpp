/*
 * Works out which buttons can be pressed from the world's colliders, sprites and labels, and moves
 * a focus among them. Only the focused object's id is stored; the list of targets is rebuilt
 * whenever a move, a focus query or a confirm needs it. An object that is hidden, covered or gone
 * therefore stops being found without anyone telling this class, and one that returns with the
 * same id has the focus again unless it has moved on.
 */
#include "platform/sdl/KeyFocus.h"

#include <cmath>
#include <limits>

#include "platform/sdl/BackKey.h"

namespace platform {

namespace {

struct Candidate {
  // A plain pointer, used only within one targets() call.
  engine::GameObject* object;
  int layer, order;
  size_t seq;
};

// Drawn where the player can see it: a picture or a text on a layer in front of the backgrounds.
bool drawn(engine::World& world, const engine::GameObject& o, int& layer, int& order) {
  if (auto* sr = o.getComponent<engine::SpriteRenderer>(); sr && sr->enabled()) {
    // An enabled sprite decides alone: if it is on the Default layer or less than half opaque, the
    // object is out even when it also has a text label.
    if (sr->sortingLayer == "Default" || sr->color.a < 0.5f) return false;
    layer = world.layers().index(sr->sortingLayer);
    order = sr->sortingOrder;
    return true;
  }
  if (auto* tl = o.getComponent<engine::TextLabel>(); tl && tl->enabled()) {
    layer = world.layers().index(tl->sortingLayer);
    order = tl->sortingOrder;
    return true;
  }
  return false;
}

bool covers(const engine::GameObject& o, engine::Vec2 p) {
  for (auto& c : o.components())
    if (auto* col = dynamic_cast<engine::Collider2D*>(c.get()); col && col->enabled() && col->overlapPoint(p))
      return true;
  return false;
}

}  // namespace

std::vector<FocusTarget> KeyFocus::targets(engine::World& world) {
  std::vector<Candidate> all;
  size_t seq = 0;
  world.forEachObject(true, [&](engine::GameObject& o) {
    // Counted before the checks, so the number is the object's place in the whole scene walk; it
    // settles ties between equal layers and orders.
    ++seq;
    if (o.destroyed() || !o.activeInHierarchy()) return;
    auto* col = o.getComponent<engine::Collider2D>();
    if (!col || !col->enabled()) return;
    int layer = 0, order = 0;
    if (!drawn(world, o, layer, order)) return;
    all.push_back({&o, layer, order, seq});
  });
  engine::Camera* cam = world.mainCamera();
  std::vector<FocusTarget> out;
  for (const Candidate& c : all) {
    FocusTarget t;
    t.id = c.object->id();
    t.name = c.object->name;
    c.object->getComponent<engine::Collider2D>()->bounds(t.lo, t.hi);
    t.point = pressPoint(*c.object);
    // Without a camera there is no view to test against, so the targets are not limited to the
    // screen.
    if (cam) {
      const engine::Vec3 centre = cam->transform().position();
      // With a half width of 2.5 the view is 5 units wide, and a collider of about 1.8 * 2.5 = 4.5
      // units or more is dropped below.
      const float hw = cam->halfWidth(), hh = cam->orthographicSize;
      if (std::abs(t.point.x - centre.x) > hw || std::abs(t.point.y - centre.y) > hh) continue;
      // A backdrop as wide as the view is no button.
      if (t.hi.x - t.lo.x >= 1.8f * hw) continue;
    }
    // The topmost thing at its press point must be itself, as a press would find it.
    bool onTop = true;
    // Compared with all candidates, not just accepted targets: a backdrop too wide to be a button
    // still hides the buttons under it.
    for (const Candidate& other : all) {
      if (other.object == c.object || !covers(*other.object, t.point)) continue;
      // Layer decides first, then sorting order, then scene order: on one layer, order 5 beats 3,
      // and of two with order 5 the later one is on top.
      const bool higher = other.layer != c.layer   ? other.layer > c.layer
                          : other.order != c.order ? other.order > c.order
                                                   : other.seq > c.seq;
      if (higher) {
        onTop = false;
        break;
      }
    }
    if (onTop) out.push_back(t);
  }
  return out;
}

std::optional<FocusTarget> KeyFocus::focused(engine::World& world) const {
  // Zero stands for no focus.
  if (id_ == 0) return std::nullopt;
  for (const FocusTarget& t : targets(world))
    if (t.id == id_) return t;
  return std::nullopt;
}

void KeyFocus::move(engine::World& world, FocusMove direction) {
  const std::vector<FocusTarget> all = targets(world);
  if (all.empty()) {
    id_ = 0;
    return;
  }
  std::optional<FocusTarget> from = focused(world);
  // With no focus, or one that can no longer be pressed, the direction is ignored and the search
  // starts from the middle.
  if (!from) {
    engine::Vec2 middle;
    if (engine::Camera* cam = world.mainCamera()) {
      const engine::Vec3 c = cam->transform().position();
      middle = {c.x, c.y};
    }
    float best = std::numeric_limits<float>::max();
    for (const FocusTarget& t : all) {
      const float d = std::hypot(t.point.x - middle.x, t.point.y - middle.y);
      if (d < best) {
        best = d;
        id_ = t.id;
      }
    }
    return;
  }
  // The nearest in the direction, within a broad cone; sideways distance counts half.
  float best = std::numeric_limits<float>::max();
  uint64_t next = 0;
  for (const FocusTarget& t : all) {
    if (t.id == from->id) continue;
    const float dx = t.point.x - from->point.x, dy = t.point.y - from->point.y;
    float along = 0, across = 0;
    switch (direction) {
      case FocusMove::Up:
        along = dy, across = dx;
        break;
      case FocusMove::Down:
        along = -dy, across = dx;
        break;
      case FocusMove::Right:
        along = dx, across = dy;
        break;
      case FocusMove::Left:
        along = -dx, across = dy;
        break;
    }
    // Moving right from (0, 0), a target at (2, 1) scores 2 + 0.5 = 2.5 and beats one at (3, 0)
    // with 3. One at (1, 4) is outside the cone, as 4 is more than 3 * 1. Targets level with the
    // start or behind it are skipped too.
    if (along <= 0.01f || std::abs(across) > 3 * along) continue;
    const float score = along + 0.5f * std::abs(across);
    if (score < best) {
      best = score;
      next = t.id;
    }
  }
  // With nothing in that direction the focus stays where it is.
  if (next != 0) id_ = next;
}

std::optional<engine::Vec2> KeyFocus::confirm(engine::World& world,
                                              const std::vector<std::string>& mainObjects) const {
  if (auto t = focused(world)) return t->point;
  const std::vector<FocusTarget> all = targets(world);
  // Names go in the outer loop, so the caller's order wins over scene order; scene order only
  // decides between targets of the same name.
  for (const std::string& name : mainObjects)
    for (const FocusTarget& t : all)
      if (t.name == name) return t.point;
  return std::nullopt;
}

}  // namespace platform
