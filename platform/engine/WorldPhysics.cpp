// Physics at the fixed tick: bodies move, then trigger enter and exit between the colliders.
#include <algorithm>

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
  for (size_t k = 0; k < lists_.colliders.size(); ++k) {
    Collider2D* c = lists_.colliders[k];
    if (!c->enabled()) continue;
    Broadphase::Item e{c, {}, {}, lists_.colliderHasBody[k] != 0};
    c->bounds(e.lo, e.hi);
    items.push_back(e);
  }
  broadphase_->overlappingPairs(items, triggerPairs_);
  std::vector<ContactPair>& now = touching_;
  now.clear();
  for (auto [i, j] : triggerPairs_) {
    const Collider2D* x = items[i].collider;
    const Collider2D* y = items[j].collider;
    if (&x->gameObject() == &y->gameObject()) continue;
    if (!shapesOverlap(*x, *y)) continue;  // the bounds touch already
    now.push_back(x < y ? std::make_pair(x, y) : std::make_pair(y, x));
  }
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  // Both sorted: what is new enters and what is gone exits, each in pair order.
  auto differences = [](const std::vector<ContactPair>& from, const std::vector<ContactPair>& without,
                        std::vector<std::pair<Collider2D*, Collider2D*>>& out) {
    out.clear();
    size_t k = 0;
    for (const ContactPair& p : from) {
      while (k < without.size() && without[k] < p) ++k;
      if (k < without.size() && without[k] == p) continue;
      out.push_back({const_cast<Collider2D*>(p.first), const_cast<Collider2D*>(p.second)});
    }
  };
  differences(now, contacts_, enters_);
  differences(contacts_, now, exits_);
  contacts_.swap(now);

  // Only to the enabled components of a live object.
  auto send = [this](Collider2D* to, Collider2D* other, bool enter) {
    GameObject& o = to->gameObject();
    if (o.destroyed()) return;
    for (auto& c : o.components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (enter)
        guarded(*c, "onTriggerEnter", OnThrow::Log, [&] { c->onTriggerEnter(*other); });
      else
        guarded(*c, "onTriggerExit", OnThrow::Log, [&] { c->onTriggerExit(*other); });
    }
  };
  for (auto& [a, b] : exits_) {
    send(a, b, false);
    send(b, a, false);
  }
  for (auto& [a, b] : enters_) {
    send(a, b, true);
    send(b, a, true);
  }
}

}  // namespace engine
