// Physics at the fixed tick: bodies move, then trigger enter and exit between the colliders.
#include "platform/engine/Broadphase.h"
#include "platform/engine/World.h"

namespace engine {

void World::physicsStep() {
  const float dt = static_cast<float>(kFixedStep);
  refreshLists();
  // In scene order, so that a parent moves before the children that ride on it.
  for (Rigidbody2D* body : lists_.bodies) {
    if (!body->enabled() || !body->simulated) continue;
    GameObject& o = body->gameObject();
    body->velocity.y += -9.81f * body->gravityScale * dt;
    Vec3 p = o.transform.position();
    o.transform.setPosition(Vec3(p.x + body->velocity.x * dt, p.y + body->velocity.y * dt, p.z));
    if (body->angularVelocity != 0) o.transform.localEulerAngles.z += body->angularVelocity * dt;
  }

  std::vector<Broadphase::Item>& items = triggerItems_;
  items.clear();
  for (Collider2D* c : lists_.colliders) {
    if (!c->enabled()) continue;
    Broadphase::Item e{c, {}, {}, c->attachedBody() != nullptr};
    c->bounds(e.lo, e.hi);
    items.push_back(e);
  }
  broadphase_->overlappingPairs(items, triggerPairs_);
  std::set<std::pair<const Collider2D*, const Collider2D*>> now;
  for (auto [i, j] : triggerPairs_) {
    const Collider2D* x = items[i].collider;
    const Collider2D* y = items[j].collider;
    if (&x->gameObject() == &y->gameObject()) continue;
    if (!shapesOverlap(*x, *y)) continue;  // the bounds touch already
    now.insert(x < y ? std::make_pair(x, y) : std::make_pair(y, x));
  }
  std::vector<std::pair<Collider2D*, Collider2D*>> enters, exits;
  for (auto& p : now)
    if (!contacts_.count(p))
      enters.push_back({const_cast<Collider2D*>(p.first), const_cast<Collider2D*>(p.second)});
  for (auto& p : contacts_)
    if (!now.count(p)) exits.push_back({const_cast<Collider2D*>(p.first), const_cast<Collider2D*>(p.second)});
  contacts_ = std::move(now);

  // Only to the enabled components of a live object.
  auto send = [](Collider2D* to, Collider2D* other, bool enter) {
    GameObject& o = to->gameObject();
    if (o.destroyed()) return;
    for (auto& c : o.components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (enter)
        c->onTriggerEnter(*other);
      else
        c->onTriggerExit(*other);
    }
  };
  for (auto& [a, b] : exits) {
    send(a, b, false);
    send(b, a, false);
  }
  for (auto& [a, b] : enters) {
    send(a, b, true);
    send(b, a, true);
  }
}

}  // namespace engine
