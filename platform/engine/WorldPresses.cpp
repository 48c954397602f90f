// Press dispatch: each pointer-down goes to the topmost visible object under it that takes presses.
#include <algorithm>

#include "platform/engine/CurrentWorld.h"
#include "platform/engine/World.h"

namespace engine {

// Only queued; hooks run in dispatchPresses, in the order the presses came.
void World::pointerDown(Vec2 worldPoint) { presses_.push_back(worldPoint); }

// Converted with the main camera of this moment, not of the dispatch. Without a camera the press
// is dropped.
void World::pointerDownScreen(float px, float py) {
  Camera* cam = mainCamera();
  if (!cam) return;
  Vec3 p = cam->screenToWorld(px, py);
  pointerDown({p.x, p.y});
}

void World::dispatchPresses() {
  if (presses_.empty()) return;
  // Taken out first, so a press queued by an onPress hook waits for the next dispatch instead of
  // growing the list being walked.
  auto list = std::move(presses_);
  presses_.clear();
  for (Vec2 p : list) {
    pointerDownThisFrame_ = true;
    lastPressTarget_.clear();
    struct Cand {
      GameObject* o;
      int layer, order;
      size_t seq;
    };
    std::vector<Cand> cands;
    // Refreshed for each press, because the hooks of the one before may have changed the tree.
    refreshLists();
    for (size_t index : lists_.pressable) {
      GameObject& o = *lists_.objects[index];
      bool hit = false;
      for (auto& c : o.components())
        if (c->kinds_ & Component::kCollider) {
          auto* col = static_cast<Collider2D*>(c.get());
          if (col->enabled() && col->overlapPoint(p)) hit = true;
        }
      if (!hit) continue;
      // An object with neither sprite nor label sorts as layer 0, order 0; with both, the sprite
      // decides.
      int layer = 0, order = 0;
      if (auto* sr = o.getComponent<SpriteRenderer>()) {
        layer = layers_.index(sr->sortingLayer);
        order = sr->sortingOrder;
      } else if (auto* tl = o.getComponent<TextLabel>()) {
        layer = layers_.index(tl->sortingLayer);
        order = tl->sortingOrder;
      }
      cands.push_back({&o, layer, order, index});
    }
    // Highest layer, then highest order, then the later object in scene order.
    std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) {
      // Layer 1 with order 0 comes before layer 0 with order 9; at equal layer and order, index 7
      // comes before index 4.
      if (a.layer != b.layer) return a.layer > b.layer;
      if (a.order != b.order) return a.order > b.order;
      return a.seq > b.seq;
    });
    for (auto& cand : cands) {
      if (!cand.o->activeInHierarchy()) continue;
      bool handled = false;
      std::vector<Component*> comps;
      for (auto& c : cand.o->components()) comps.push_back(c.get());
      for (Component* c : comps) {
        // An object without an enabled press hook does not block: the press falls through to the
        // next candidate.
        if (!(c->overrides_ & Component::kPressHook) || !c->isActiveAndEnabled()) continue;
        // Set before the call, so a hook that throws has still taken the press.
        handled = true;
        guarded(*c, "onPress", OnThrow::Log, [c] { c->onPress(); });
      }
      if (handled) {
        lastPressTarget_ = cand.o->name;
        break;
      }
    }
  }
}

bool World::offerBack() {
  CurrentScope scope(this);
  // The objects made last are asked first: a panel made over a scene is in front of it.
  std::vector<Component*> offered;
  // Collected before any hook runs, since onBack may change the tree. Asking stops at the first
  // component that returns true; one that throws leaves taken false, and the next is asked.
  forEachObject(true, [&](GameObject& o) {
    for (auto& c : o.components())
      if (c->enabled() && !o.destroyed()) offered.push_back(c.get());
  });
  bool taken = false;
  for (auto it = offered.rbegin(); it != offered.rend() && !taken; ++it)
    guarded(**it, "onBack", OnThrow::Log, [&] { taken = (*it)->onBack(); });
  return taken;
}

}  // namespace engine
