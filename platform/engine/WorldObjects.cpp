// Object lifetimes: making, waking, activating, deactivating, copying and destroying objects.
#include <algorithm>

#include "platform/engine/CurrentWorld.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"

namespace engine {

// owned_ holds the object's memory; parents and root lists only point to it. A child takes over
// its parent's persistence, so a subtree stays on one side of a scene change. No hook runs here.
GameObject& World::createObject(const std::string& name, GameObject* parent) {
  owned_.push_back(std::make_unique<GameObject>(*this, name));
  GameObject& o = *owned_.back();
  liveObjects_.insert(&o);
  if (parent) {
    o.parent_ = parent;
    o.persistent_ = parent->persistent_;
    parent->children_.push_back(&o);
  } else {
    sceneRoots_.push_back(&o);
  }
  structureChanged();
  return o;
}

std::vector<GameObject*>& World::rootsOf(const GameObject& o) {
  return o.persistent_ ? persistentRoots_ : sceneRoots_;
}

// Expects parent_ to hold the new parent already. A null oldParent means the object was a root and
// must leave its root list; a null new parent means it becomes one. persistent_ picks the list in
// both cases.
void World::reparented(GameObject& o, GameObject* oldParent) {
  if (!oldParent) {
    auto& roots = rootsOf(o);
    roots.erase(std::remove(roots.begin(), roots.end(), &o), roots.end());
  }
  if (!o.parent_) rootsOf(o).push_back(&o);
  structureChanged();
}

bool World::alive(const GameObject* object) const { return object && liveObjects_.count(object) != 0; }

bool World::alive(const Component* component) const {
  return component && liveComponents_.count(component) != 0;
}

void World::componentAdded(Component& c) {
  structureChanged();
  if (!c.gameObject().destroyed_) liveComponents_.insert(&c);
  // While a tree is being built, hooks wait: wake runs them once all its objects and components
  // are in place.
  if (building_ > 0) return;
  GameObject& o = c.gameObject();
  if (!o.activeInHierarchy()) return;
  CurrentScope scope(this);
  awaken(c);
  queueStart(c);
}

// Each flag is set before its hook runs, so a hook that leads back here does not run twice. awake
// comes once in a component's life; onEnable can come again after disable has cleared
// enableCalled_.
void World::awaken(Component& c) {
  if (!c.awoken_) {
    c.awoken_ = true;
    guarded(c, "awake", OnThrow::Log, [&c] { c.awake(); });
  }
  // Tested after awake, so a component that switches itself or its object off there gets no
  // onEnable.
  if (c.enabled_ && !c.enableCalled_ && c.gameObject().activeInHierarchy()) {
    c.enableCalled_ = true;
    guarded(c, "onEnable", OnThrow::Log, [&c] { c.onEnable(); });
  }
}

void World::disable(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  guarded(c, "onDisable", OnThrow::Log, [&c] { c.onDisable(); });
}

void World::wake(GameObject& root) {
  CurrentScope scope(this);
  std::vector<GameObject*> order;
  // The order is fixed before any hook runs, because hooks may add, move or deactivate objects.
  // That is also why activity is tested again before each object and each component.
  walk(root, true, [&](GameObject& o) { order.push_back(&o); });
  for (GameObject* o : order) {
    if (!o->activeInHierarchy()) continue;
    // A copy, since a hook that adds a component would change the list being walked. The added one
    // is woken by componentAdded.
    std::vector<Component*> comps;
    for (auto& c : o->components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!o->activeInHierarchy()) break;
      awaken(*c);
      if (c->enabled_) queueStart(*c);
    }
  }
}

void World::objectActivated(GameObject& o) {
  structureChanged();
  if (building_ > 0) return;
  wake(o);
}

// Cancels the routines for good: activating the object again brings onEnable, but does not resume
// them.
void World::objectDeactivated(GameObject& root) {
  structureChanged();
  CurrentScope scope(this);
  std::vector<GameObject*> order;
  // Everything below that was active in the hierarchy until now.
  std::function<void(GameObject&)> rec = [&](GameObject& o) {
    order.push_back(&o);
    for (auto* ch : o.children_)
      if (ch->active_ && !ch->destroyed_) rec(*ch);
  };
  rec(root);
  for (GameObject* o : order) {
    for (auto& c : o->components()) {
      stopRoutinesOf(c.get());
      disable(*c);
    }
  }
}

GameObject* World::instantiate(const std::string& templatePath) {
  return instantiateAt(templatePath, nullptr, nullptr);
}

GameObject* World::instantiate(const std::string& templatePath, Vec3 position, GameObject* parent) {
  return instantiateAt(templatePath, &position, parent);
}

// Undoes a build that threw. Ids grow as objects are made, so with lastId 10 everything from 11 on
// goes, and a child already destroyed with its parent is skipped.
void World::discardCreatedAfter(uint64_t lastId) {
  // In making order, so that a parent goes before its children and takes them along.
  for (size_t i = 0; i < owned_.size(); ++i)
    if (owned_[i]->id_ > lastId && !owned_[i]->destroyed_) destroyNow(owned_[i].get());
}

GameObject* World::instantiateAt(const std::string& templatePath, const Vec3* position, GameObject* parent) {
  CurrentScope scope(this);
  const nlohmann::json& doc = resources_.json(templatePath);
  uint64_t before = objectIds_;
  // A count and not a flag, so that a build inside another does not release the hooks of the outer
  // one.
  ++building_;
  std::vector<GameObject*> roots;
  try {
    roots = SceneLoader::build(*this, doc, templatePath, parent);
    // Placed before wake, so that awake already sees the final position. Only the first root is
    // moved and returned.
    if (position && !roots.empty()) roots.front()->transform.setPosition(*position);
  } catch (...) {
    --building_;
    discardCreatedAfter(before);
    throw;
  }
  --building_;
  for (auto* r : roots) wake(*r);
  return roots.empty() ? nullptr : roots.front();
}

GameObject* World::clone(const GameObject& source, GameObject* parent) {
  CurrentScope scope(this);
  uint64_t before = objectIds_;
  ++building_;
  GameObject* copy = nullptr;
  try {
    copy = SceneLoader::copy(*this, source, parent);
  } catch (...) {
    --building_;
    discardCreatedAfter(before);
    throw;
  }
  --building_;
  wake(*copy);
  return copy;
}

// The object stays alive until endOfFrame. A delayed request is kept with its due time, 7 for a
// delay of 2 at time 5, and endOfFrame then calls this again without a delay.
void World::destroy(GameObject* object, float delay) {
  if (!object || object->destroyed_) return;
  if (delay > 0) {
    delayedDestroy_.push_back({time_ + delay, object});
    return;
  }
  // Keeps an object from being queued twice in one frame.
  if (object->pendingDestroy_) return;
  object->pendingDestroy_ = true;
  pendingDestroy_.push_back(object);
}

void World::forget(const Component* c) {
  for (Component*& slot : cache_)
    if (slot == c) slot = nullptr;
}

// Runs in three steps: hooks over the whole subtree while it is still linked and alive, then
// unlinking the root, then marking everything destroyed. Hooks can therefore still reach parents,
// children and sibling components.
void World::destroyNow(GameObject* root) {
  if (!root || root->destroyed_) return;
  CurrentScope scope(this);
  structureChanged();
  std::vector<GameObject*> order;
  std::function<void(GameObject&)> rec = [&](GameObject& o) {
    order.push_back(&o);
    for (auto* ch : o.children_) rec(*ch);
  };
  rec(*root);
  for (GameObject* o : order) {
    bool wasActive = o->activeInHierarchy();
    for (auto& c : o->components()) {
      stopRoutinesOf(c.get());
      if (wasActive) disable(*c);
      // A component that never woke gets no onDestroy.
      if (c->awoken_) guarded(*c, "onDestroy", OnThrow::Log, [&c] { c->onDestroy(); });
      forget(c.get());
    }
  }
  if (root->parent_) {
    auto& v = root->parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), root), v.end());
    root->parent_ = nullptr;
  } else {
    auto& roots = rootsOf(*root);
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
  }
  // Only marked here; the memory stays until freeDestroyed, so pointers held by callers up the
  // stack remain valid until then.
  for (GameObject* o : order) {
    o->destroyed_ = true;
    liveObjects_.erase(o);
    for (auto& c : o->components()) liveComponents_.erase(c.get());
  }
  freeDue_ = true;
  structureChanged();  // again: a hook above may have looked objects up
}

// Persistence belongs to whole trees: asking for a grandchild keeps its topmost ancestor and all
// below it. unloadScene destroys only what sceneRoots_ holds.
void World::keepAcrossScenes(GameObject* object) {
  if (!object) return;
  GameObject* root = object;
  while (root->parent_) root = root->parent_;
  if (root->persistent_) return;
  structureChanged();
  sceneRoots_.erase(std::remove(sceneRoots_.begin(), sceneRoots_.end(), root), sceneRoots_.end());
  persistentRoots_.push_back(root);
  std::function<void(GameObject&)> mark = [&](GameObject& o) {
    // Every descendant is marked, since rootsOf goes by this flag if one of them is later made a
    // root.
    o.persistent_ = true;
    for (auto* ch : o.children_) mark(*ch);
  };
  mark(*root);
}

}  // namespace engine
