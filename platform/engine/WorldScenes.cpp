// The end of a frame: deferred destroys, then a requested scene load.
#include <algorithm>

#include "platform/engine/CurrentWorld.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"

namespace engine {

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
  // A scene whose files are still coming is held: the frames go on, behind the fade that asked.
  if (!pendingScene_.empty() && (!services_.sceneFiles || services_.sceneFiles->ready(pendingScene_))) {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    try {
      loadSceneNow(name);
    } catch (const std::exception& e) {
      log_.warn(std::string("Scene load failed: ") + e.what());
    }
  }
  // What this frame destroyed is freed now; a leaf shower would otherwise hold every leaf it made.
  freeDestroyed();
}

// A later request in the same frame replaces an earlier one.
void World::loadScene(const std::string& name) { pendingScene_ = name; }

bool World::sceneExists(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && resources_.locate("scenes/" + name, ".json");
}

void World::unloadScene() {
  auto roots = sceneRoots_;
  for (auto* r : roots) destroyNow(r);
  freeDestroyed();
}

void World::freeDestroyed() {
  if (!freeDue_) return;
  freeDue_ = false;
  // Cancelled routines go first: their frames may hold references into the components.
  for (auto& t : routines_)
    if (t->cancelled && t->root) {
      t->root.destroy();
      t->root = {};
    }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& t) { return !t->root; }),
                  routines_.end());
  // The records below are read without asking whether what they name is alive.
  contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                 [&](const ContactPair& p) { return !alive(p.first) || !alive(p.second); }),
                  contacts_.end());
  pendingStart_.erase(
      std::remove_if(pendingStart_.begin(), pendingStart_.end(), [&](Component* c) { return !alive(c); }),
      pendingStart_.end());
  pendingDestroy_.erase(std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(),
                                       [&](GameObject* o) { return !alive(o); }),
                        pendingDestroy_.end());
  delayedDestroy_.erase(std::remove_if(delayedDestroy_.begin(), delayedDestroy_.end(),
                                       [&](auto& p) { return !alive(p.second); }),
                        delayedDestroy_.end());
  structureChanged();
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [](auto& o) { return o->destroyed_; }),
               owned_.end());
}

void World::loadSceneNow(const std::string& name) {
  CurrentScope scope(this);
  if (!sceneExists(name)) throw LoadError("scenes/" + name + ".json: no such scene");
  const nlohmann::json& doc = resources_.json("scenes/" + name);
  SceneLoader::validate(doc, "scenes/" + name + ".json");
  commitPrefs();
  unloadScene();
  scene_ = name;
  ++sceneLoads_;
  uint64_t before = objectIds_;
  ++building_;
  std::vector<GameObject*> roots;
  try {
    roots = SceneLoader::build(*this, doc, "scenes/" + name + ".json", nullptr);
  } catch (...) {
    --building_;
    discardCreatedAfter(before);
    throw;
  }
  --building_;
  for (auto* r : roots)
    if (!r->destroyed_) wake(*r);
}

}  // namespace engine
