#include "platform/engine/World.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/SceneLoader.h"

namespace engine {

namespace {
thread_local World* tCurrent = nullptr;

// Sets the running world for the length of a call, restoring the previous one.
struct CurrentScope {
  World* prev;
  explicit CurrentScope(World* w) : prev(tCurrent) { tCurrent = w; }
  ~CurrentScope() { tCurrent = prev ? prev : tCurrent; }
};
}  // namespace

World* World::current() { return tCurrent; }
void World::makeCurrent() { tCurrent = this; }

World::World(platform::Services services, WorldOptions options)
    : services_(std::move(services)),
      options_(std::move(options)),
      random_(options_.seed),
      resources_(options_.assetRoots) {
  screenWidth = options_.screenWidth;
  screenHeight = options_.screenHeight;
  log_.echo = options_.echoLog;
  if (!services_.prefs) {
    ownedPrefs_ = std::make_unique<platform::Preferences>(std::make_unique<platform::MemoryPreferencesBackend>());
    services_.prefs = ownedPrefs_.get();
  }
  if (auto f = resources_.locate("sorting_layers", ".json")) layers_.loadFile(*f);
  makeCurrent();
}

World::~World() {
  CurrentScope scope(this);
  // Routines first: their frames may hold references into components.
  for (auto& t : routines_)
    if (t->root) t->root.destroy();
  routines_.clear();
  mixer_.setSink(nullptr);
  owned_.clear();
  if (tCurrent == this) tCurrent = nullptr;
}

platform::Preferences& World::prefs() { return *services_.prefs; }

// ---------------------------------------------------------------- the loop

void World::frame(double dt) {
  CurrentScope scope(this);
  ++frame_;
  dt_ = dt;
  time_ += dt;
  pointerDownThisFrame_ = false;

  // 1. Input and services.
  if (services_.http) services_.http->poll();
  if (services_.ads) services_.ads->update(time_);

  // 2. Start.
  runStarts();

  // 3. Fixed ticks.
  accumulator_ += dt;
  int ticks = 0;
  while (accumulator_ + 1e-9 >= kFixedStep && ticks < kMaxFixedTicksPerFrame) {
    accumulator_ -= kFixedStep;
    fixedTick();
    ++ticks;
  }
  if (accumulator_ >= kFixedStep) accumulator_ = 0;  // a stall never snowballs
  ticksLastFrame_ = ticks;

  // 4. Presses.
  dispatchPresses();

  // 5. Frame tick.
  for (Component* c : liveComponents())
    if (c->started_ && c->isActiveAndEnabled()) c->update();

  // 6. Routines.
  runRoutines();

  // 7. Destroys and scene load.
  endOfFrame();

  // 8. Commit what this frame wrote.
  mixer_.prune(time_);
  if (services_.prefs->dirty()) {
    bool ok = services_.prefs->commit();
    // Said once until a commit goes through again, not sixty times a second.
    if (!ok && !commitFailing_) log_.warn("Preferences: commit failed, kept in memory and retried");
    if (ok && commitFailing_) log_.write("Preferences: committed again");
    commitFailing_ = !ok;
  }
}

std::vector<Component*> World::liveComponents() const {
  std::vector<Component*> out;
  out.reserve(256);
  forEachObject(true, [&](GameObject& o) {
    for (auto& c : o.components()) out.push_back(c.get());
  });
  return out;
}

void World::queueStart(Component& c) {
  if (!c.started_) pendingStart_.push_back(&c);
}

void World::runStarts() {
  auto list = std::move(pendingStart_);
  pendingStart_.clear();
  for (Component* c : list) {
    if (c->started_ || c->object_->destroyed()) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again when it becomes active
    c->started_ = true;
    c->start();
  }
}

void World::fixedTick() {
  inFixed_ = true;
  for (Component* c : liveComponents())
    if (c->started_ && c->isActiveAndEnabled()) c->fixedUpdate();
  physicsStep();
  inFixed_ = false;
}

void World::physicsStep() {
  const float dt = static_cast<float>(kFixedStep);
  std::vector<Collider2D*> colliders;
  forEachObject(true, [&](GameObject& o) {
    for (auto& c : o.components()) {
      if (auto* body = dynamic_cast<Rigidbody2D*>(c.get()); body && body->enabled() && body->simulated) {
        body->velocity.y += -9.81f * body->gravityScale * dt;
        Vec3 p = o.transform.position();
        o.transform.setPosition(Vec3(p.x + body->velocity.x * dt, p.y + body->velocity.y * dt, p.z));
        if (body->angularVelocity != 0) o.transform.localEulerAngles.z += body->angularVelocity * dt;
      }
      if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && col->enabled()) colliders.push_back(col);
    }
  });

  struct Entry {
    Collider2D* c;
    Vec2 lo, hi;
    bool body;
  };
  std::vector<Entry> entries;
  entries.reserve(colliders.size());
  for (auto* c : colliders) {
    Entry e{c, {}, {}, c->attachedBody() != nullptr};
    c->bounds(e.lo, e.hi);
    entries.push_back(e);
  }
  std::set<std::pair<const Collider2D*, const Collider2D*>> now;
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t j = i + 1; j < entries.size(); ++j) {
      auto& a = entries[i];
      auto& b = entries[j];
      if (!a.body && !b.body) continue;
      if (&a.c->gameObject() == &b.c->gameObject()) continue;
      if (a.hi.x < b.lo.x || b.hi.x < a.lo.x || a.hi.y < b.lo.y || b.hi.y < a.lo.y) continue;
      if (!collidersOverlap(*a.c, *b.c)) continue;
      const Collider2D* x = a.c;
      const Collider2D* y = b.c;
      now.insert(x < y ? std::make_pair(x, y) : std::make_pair(y, x));
    }
  }
  std::vector<std::pair<Collider2D*, Collider2D*>> enters, exits;
  for (auto& p : now)
    if (!contacts_.count(p)) enters.push_back({const_cast<Collider2D*>(p.first), const_cast<Collider2D*>(p.second)});
  for (auto& p : contacts_)
    if (!now.count(p)) exits.push_back({const_cast<Collider2D*>(p.first), const_cast<Collider2D*>(p.second)});
  contacts_ = std::move(now);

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

void World::pointerDown(Vec2 worldPoint) { presses_.push_back(worldPoint); }

void World::pointerDownScreen(float px, float py) {
  Camera* cam = mainCamera();
  if (!cam) return;
  Vec3 p = cam->screenToWorld(px, py);
  pointerDown({p.x, p.y});
}

void World::dispatchPresses() {
  if (presses_.empty()) return;
  auto list = std::move(presses_);
  presses_.clear();
  for (Vec2 p : list) {
    pointerDownThisFrame_ = true;
    pointerPos_ = p;
    lastPressTarget_.clear();
    struct Cand {
      GameObject* o;
      int layer, order;
      size_t seq;
    };
    std::vector<Cand> cands;
    size_t seq = 0;
    forEachObject(true, [&](GameObject& o) {
      ++seq;
      bool hit = false;
      for (auto& c : o.components())
        if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && col->enabled() && col->overlapPoint(p)) hit = true;
      if (!hit) return;
      int layer = 0, order = 0;
      if (auto* sr = o.getComponent<SpriteRenderer>()) {
        layer = layers_.index(sr->sortingLayer);
        order = sr->sortingOrder;
      } else if (auto* tl = o.getComponent<TextLabel>()) {
        layer = layers_.index(tl->sortingLayer);
        order = tl->sortingOrder;
      }
      cands.push_back({&o, layer, order, seq});
    });
    std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) {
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
        if (!c->isActiveAndEnabled()) continue;
        c->pressUnhandled_ = false;
        c->onPress();
        if (!c->pressUnhandled_) handled = true;
        c->pressUnhandled_ = false;
      }
      if (handled) {
        lastPressTarget_ = cand.o->name;
        break;
      }
    }
  }
}

// ---------------------------------------------------------------- routines

RoutineId World::startRoutine(Component& owner, Routine r) {
  CurrentScope scope(this);
  if (!r.valid()) return 0;
  if (!owner.gameObject().activeInHierarchy()) {
    log_.write("Routine not started: object '" + owner.gameObject().name + "' is inactive");
    return 0;
  }
  auto task = std::make_unique<RoutineTask>();
  task->id = ++routineIds_;
  task->world = this;
  task->owner = &owner;
  task->root = r.release();
  task->root.promise().task = task.get();
  task->leaf = task->root;
  RoutineTask* t = task.get();
  routines_.push_back(std::move(task));
  t->leaf.resume();
  return t->id;
}

void World::stopRoutine(RoutineId id) {
  for (auto& t : routines_)
    if (t->id == id) t->cancelled = true;
}

void World::stopRoutinesOf(const Component* owner) {
  for (auto& t : routines_)
    if (t->owner == owner) t->cancelled = true;
}

bool World::routineRunning(RoutineId id) const {
  if (id == 0) return false;
  for (auto& t : routines_)
    if (t->id == id) return !t->cancelled && !t->failed && !t->root.done();
  return false;
}

void World::runRoutines() {
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineTask* t = routines_[i].get();
    if (t->cancelled || t->failed || t->root.done()) continue;
    if (frame_ < t->wakeFrame || time_ + 1e-6 < t->wakeTime) continue;
    t->leaf.resume();
  }
  // Ended and cancelled routines are freed here, when none of them is running.
  std::vector<std::unique_ptr<RoutineTask>> keep;
  keep.reserve(routines_.size());
  for (auto& t : routines_) {
    if (t->cancelled || t->failed || t->root.done())
      t->root.destroy();
    else
      keep.push_back(std::move(t));
  }
  routines_ = std::move(keep);
}

// ---------------------------------------------------------------- objects

GameObject& World::createObject(const std::string& name, GameObject* parent) {
  owned_.push_back(std::make_unique<GameObject>(*this, name));
  GameObject& o = *owned_.back();
  if (parent) {
    o.parent_ = parent;
    o.persistent_ = parent->persistent_;
    parent->children_.push_back(&o);
  } else {
    sceneRoots_.push_back(&o);
  }
  return o;
}

std::vector<GameObject*>& World::rootsOf(const GameObject& o) {
  return o.persistent_ ? persistentRoots_ : sceneRoots_;
}

void World::reparented(GameObject& o, GameObject* oldParent) {
  if (!oldParent) {
    auto& roots = rootsOf(o);
    roots.erase(std::remove(roots.begin(), roots.end(), &o), roots.end());
  }
  if (!o.parent_) rootsOf(o).push_back(&o);
}

void World::walk(GameObject& o, bool activeOnly, const std::function<void(GameObject&)>& fn) const {
  if (o.destroyed_ || (activeOnly && !o.active_)) return;
  fn(o);
  // Children may be added while walking; index, do not iterate.
  for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i], activeOnly, fn);
}

void World::forEachObject(bool activeOnly, const std::function<void(GameObject&)>& fn) const {
  for (size_t i = 0; i < sceneRoots_.size(); ++i) walk(*sceneRoots_[i], activeOnly, fn);
  for (size_t i = 0; i < persistentRoots_.size(); ++i) walk(*persistentRoots_[i], activeOnly, fn);
}

GameObject* World::find(const std::string& name) const {
  GameObject* found = nullptr;
  forEachObject(true, [&](GameObject& o) {
    if (!found && o.name == name) found = &o;
  });
  if (!found) missed_.insert(name);
  return found;
}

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
  GameObject* found = nullptr;
  forEachObject(true, [&](GameObject& o) {
    if (!found && o.tag == tag) found = &o;
  });
  if (!found) missed_.insert("tag:" + tag);
  return found;
}

std::vector<GameObject*> World::findAllWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  forEachObject(true, [&](GameObject& o) {
    if (o.tag == tag) out.push_back(&o);
  });
  return out;
}

bool World::alive(const GameObject* object) const { return object && !object->destroyed_; }

void World::componentAdded(Component& c) {
  if (building_ > 0) return;
  GameObject& o = c.gameObject();
  if (!o.activeInHierarchy()) return;
  CurrentScope scope(this);
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  if (c.enabled_ && !c.enableCalled_ && o.activeInHierarchy()) {
    c.enableCalled_ = true;
    c.onEnable();
  }
  queueStart(c);
}

void World::wake(GameObject& root, bool /*includeInactiveChildren*/) {
  CurrentScope scope(this);
  std::vector<GameObject*> order;
  walk(root, true, [&](GameObject& o) { order.push_back(&o); });
  for (GameObject* o : order) {
    if (!o->activeInHierarchy()) continue;
    std::vector<Component*> comps;
    for (auto& c : o->components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!o->activeInHierarchy()) break;
      if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
      }
      if (c->enabled_ && !c->enableCalled_ && o->activeInHierarchy()) {
        c->enableCalled_ = true;
        c->onEnable();
      }
      if (c->enabled_) queueStart(*c);
    }
  }
}

void World::objectActivated(GameObject& o) {
  if (building_ > 0) return;
  wake(o, false);
}

void World::objectDeactivated(GameObject& root) {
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
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->onDisable();
      }
    }
  }
}

GameObject* World::instantiate(const std::string& templatePath) {
  return instantiateAt(templatePath, nullptr, nullptr);
}

GameObject* World::instantiate(const std::string& templatePath, Vec3 position, GameObject* parent) {
  return instantiateAt(templatePath, &position, parent);
}

GameObject* World::instantiateAt(const std::string& templatePath, const Vec3* position, GameObject* parent) {
  CurrentScope scope(this);
  const nlohmann::json& doc = resources_.json(templatePath);
  ++building_;
  std::vector<GameObject*> roots;
  try {
    roots = SceneLoader::build(*this, doc, templatePath, parent);
    if (position && !roots.empty()) roots.front()->transform.setPosition(*position);
  } catch (...) {
    --building_;
    throw;
  }
  --building_;
  for (auto* r : roots) wake(*r, false);
  return roots.empty() ? nullptr : roots.front();
}

GameObject* World::clone(const GameObject& source, GameObject* parent) {
  CurrentScope scope(this);
  ++building_;
  GameObject* copy = nullptr;
  try {
    copy = SceneLoader::copy(*this, source, parent);
  } catch (...) {
    --building_;
    throw;
  }
  --building_;
  wake(*copy, false);
  return copy;
}

void World::destroy(GameObject* object, float delay) {
  if (!object || object->destroyed_) return;
  if (delay > 0) {
    delayedDestroy_.push_back({time_ + delay, object});
    return;
  }
  if (object->pendingDestroy_) return;
  object->pendingDestroy_ = true;
  pendingDestroy_.push_back(object);
}

void World::forget(const Component* c) {
  for (auto it = cache_.begin(); it != cache_.end();)
    it = it->second == c ? cache_.erase(it) : std::next(it);
}

void World::destroyNow(GameObject* root) {
  if (!root || root->destroyed_) return;
  CurrentScope scope(this);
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
      if (wasActive && c->enableCalled_) {
        c->enableCalled_ = false;
        c->onDisable();
      }
      if (c->awoken_) c->onDestroy();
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
  for (GameObject* o : order) o->destroyed_ = true;
}

void World::keepAcrossScenes(GameObject* object) {
  if (!object) return;
  GameObject* root = object;
  while (root->parent_) root = root->parent_;
  if (root->persistent_) return;
  sceneRoots_.erase(std::remove(sceneRoots_.begin(), sceneRoots_.end(), root), sceneRoots_.end());
  persistentRoots_.push_back(root);
  std::function<void(GameObject&)> mark = [&](GameObject& o) {
    o.persistent_ = true;
    for (auto* ch : o.children_) mark(*ch);
  };
  mark(*root);
}

// ---------------------------------------------------------------- end of frame and scenes

void World::endOfFrame() {
  if (!delayedDestroy_.empty()) {
    std::vector<std::pair<double, GameObject*>> keep;
    for (auto& [t, o] : delayedDestroy_) {
      if (t <= time_ + 1e-9)
        destroy(o);
      else
        keep.push_back({t, o});
    }
    delayedDestroy_ = std::move(keep);
  }
  while (!pendingDestroy_.empty()) {
    auto list = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto* o : list) destroyNow(o);
  }
  if (!pendingScene_.empty()) {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    try {
      loadSceneNow(name);
    } catch (const std::exception& e) {
      log_.warn(std::string("Scene load failed: ") + e.what());
    }
  }
}

void World::loadScene(const std::string& name) { pendingScene_ = name; }

bool World::sceneExists(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && resources_.locate("scenes/" + name, ".json");
}

void World::unloadScene() {
  auto roots = sceneRoots_;
  for (auto* r : roots) destroyNow(r);
  // Free what no live object can reach any more: the destroyed objects.
  for (auto& t : routines_)
    if (t->cancelled && t->root) {
      t->root.destroy();
      t->root = {};
    }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& t) { return !t->root; }),
                  routines_.end());
  std::set<const GameObject*> dead;
  for (auto& o : owned_)
    if (o->destroyed_) dead.insert(o.get());
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (dead.count(&it->first->gameObject()) || dead.count(&it->second->gameObject()))
      it = contacts_.erase(it);
    else
      ++it;
  }
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                     [&](Component* c) { return dead.count(&c->gameObject()) != 0; }),
                      pendingStart_.end());
  delayedDestroy_.erase(std::remove_if(delayedDestroy_.begin(), delayedDestroy_.end(),
                                       [&](auto& p) { return dead.count(p.second) != 0; }),
                        delayedDestroy_.end());
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [](auto& o) { return o->destroyed_; }), owned_.end());
}

void World::loadSceneNow(const std::string& name) {
  CurrentScope scope(this);
  if (!sceneExists(name)) throw LoadError("scenes/" + name + ".json: no such scene");
  const nlohmann::json& doc = resources_.json("scenes/" + name);
  SceneLoader::validate(doc, "scenes/" + name + ".json");
  if (services_.prefs->dirty()) services_.prefs->commit();
  unloadScene();
  scene_ = name;
  ++building_;
  std::vector<GameObject*> roots;
  try {
    roots = SceneLoader::build(*this, doc, "scenes/" + name + ".json", nullptr);
  } catch (...) {
    --building_;
    throw;
  }
  --building_;
  for (auto* r : roots)
    if (!r->destroyed_) wake(*r, false);
}

// ---------------------------------------------------------------- drawing

Camera* World::mainCamera() const {
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  forEachObject(true, [&](GameObject& o) {
    auto* c = o.getComponent<Camera>();
    if (!c || !c->enabled()) return;
    if (!first) first = c;
    if (!tagged && o.tag == "MainCamera") tagged = c;
  });
  return tagged ? tagged : first;
}

std::vector<Drawable> World::drawList() const {
  std::vector<Drawable> out;
  size_t seq = 0;
  forEachObject(true, [&](GameObject& o) {
    for (auto& c : o.components()) {
      if (!c->enabled()) continue;
      ++seq;
      if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get())) {
        if (sr->sprite())
          out.push_back({Drawable::Kind::Sprite, &o, sr, layers_.index(sr->sortingLayer), sr->sortingOrder, seq});
      } else if (auto* tl = dynamic_cast<TextLabel*>(c.get())) {
        if (!tl->text.empty())
          out.push_back({Drawable::Kind::Text, &o, tl, layers_.index(tl->sortingLayer), tl->sortingOrder, seq});
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) {
        int layer = layers_.index(ps->sortingLayer);
        for (auto& p : ps->particles())
          out.push_back({Drawable::Kind::Particle, &o, ps, layer, ps->sortingOrder, seq, &p});
      }
    }
  });
  std::stable_sort(out.begin(), out.end(), [](const Drawable& a, const Drawable& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.sequence < b.sequence;
  });
  return out;
}

}  // namespace engine
