// The flat lists the phases walk, and the lookups over them. The tree is walked again only after
// it changed: an object made, moved, activated, deactivated or destroyed, or a component added.
#include "platform/engine/World.h"

namespace engine {

// Visits a parent before its children. An object that is destroyed, or inactive when activeOnly is
// set, hides its whole subtree, so an active child under an inactive parent is not visited.
void World::walk(GameObject& o, bool activeOnly, const std::function<void(GameObject&)>& fn) const {
  if (o.destroyed_ || (activeOnly && !o.active_)) return;
  fn(o);
  // Children may be added while walking; index, do not iterate.
  for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i], activeOnly, fn);
}

// Walks the tree itself and not lists_, so it also reaches inactive objects and needs no refresh.
// Scene roots come before persistent ones, and indexing lets fn add roots during the walk.
void World::forEachObject(bool activeOnly, const std::function<void(GameObject&)>& fn) const {
  for (size_t i = 0; i < sceneRoots_.size(); ++i) walk(*sceneRoots_[i], activeOnly, fn);
  for (size_t i = 0; i < persistentRoots_.size(); ++i) walk(*persistentRoots_[i], activeOnly, fn);
}

namespace {
void collect(GameObject& o, std::vector<GameObject*>& out) {
  if (o.destroyed() || !o.activeSelf()) return;
  out.push_back(&o);
  for (GameObject* ch : o.children()) collect(*ch, out);
}
}  // namespace

void World::refreshLists() const {
  if (!listsDirty_) return;
  listsDirty_ = false;
  Lists& l = lists_;
  l.objects.clear();
  l.fixed.clear();
  l.updates.clear();
  l.bodies.clear();
  l.colliders.clear();
  l.colliderHasBody.clear();
  l.pressable.clear();
  l.cameras.clear();
  l.drawn.clear();
  for (GameObject* r : sceneRoots_) collect(*r, l.objects);
  for (GameObject* r : persistentRoots_) collect(*r, l.objects);
  // Disabled components are listed too, so whoever walks a list tests enabled() itself, as
  // physicsStep and mainCamera do.
  for (size_t i = 0; i < l.objects.size(); ++i) {
    GameObject& o = *l.objects[i];
    bool pressable = false, camera = false;
    for (auto& up : o.components_) {
      Component* c = up.get();
      if (c->overrides_ & Component::kFixedUpdateHook) l.fixed.push_back(c);
      if (c->overrides_ & Component::kUpdateHook) l.updates.push_back(c);
      uint8_t k = c->kinds_;
      if (k & Component::kBody) l.bodies.push_back(static_cast<Rigidbody2D*>(c));
      if (k & Component::kCollider) {
        auto* collider = static_cast<Collider2D*>(c);
        l.colliders.push_back(collider);
        // Parallel to colliders: physicsStep reads both with the same index, so every push to one
        // needs a push to the other.
        l.colliderHasBody.push_back(collider->attachedBody() != nullptr);
        pressable = true;
      }
      // At most one camera per object, the first in component order.
      if ((k & Component::kCamera) && !camera) {
        l.cameras.push_back(static_cast<Camera*>(c));
        camera = true;
      }
      if (k & (Component::kSprite | Component::kText | Component::kParticles)) l.drawn.push_back(c);
    }
    // An index into objects, which also serves dispatchPresses as the scene order: with Root, A
    // and B listed and colliders on A and B, this holds 1 and 2.
    if (pressable) l.pressable.push_back(i);
  }
}

GameObject* World::find(const std::string& name) const {
  refreshLists();
  for (GameObject* o : lists_.objects)
    if (o->name == name) return o;
  missed_.insert(name);
  return nullptr;
}

// Finds inactive objects as well, which lists_ leaves out. The walk cannot stop early, so the test
// on found keeps the first match.
GameObject* World::findAny(const std::string& name) const {
  GameObject* found = nullptr;
  forEachObject(false, [&](GameObject& o) {
    if (!found && o.name == name) found = &o;
  });
  return found;
}

GameObject* World::findById(uint64_t id) const {
  GameObject* found = nullptr;
  forEachObject(false, [&](GameObject& o) {
    if (!found && o.id() == id) found = &o;
  });
  return found;
}

GameObject* World::findWithTag(const std::string& tag) const {
  refreshLists();
  for (GameObject* o : lists_.objects)
    if (o->tag == tag) return o;
  // The prefix keeps a missed tag apart from a missed name: tag Door is noted as tag:Door, name
  // Door as Door.
  missed_.insert("tag:" + tag);
  return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(const std::string& tag) const {
  refreshLists();
  std::vector<GameObject*> out;
  for (GameObject* o : lists_.objects)
    if (o->tag == tag) out.push_back(o);
  return out;
}

// The first enabled camera tagged MainCamera wins; failing that, the first enabled one in scene
// order, or null when there is none.
Camera* World::mainCamera() const {
  refreshLists();
  Camera* first = nullptr;
  for (Camera* c : lists_.cameras) {
    if (!c->enabled()) continue;
    if (c->gameObject().tag == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

}  // namespace engine
