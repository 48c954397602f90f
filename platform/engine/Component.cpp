/*
 * Gives a component its access to its object and that object's world, and switches it on and off.
 * Nearly everything here goes through object_, which is null until GameObject::attach sets it, so
 * a constructor must not call these methods.
 */
#include "platform/engine/Component.h"

#include "platform/engine/World.h"

namespace engine {

Transform& Component::transform() const { return object_->transform; }
World& Component::world() const { return object_->world(); }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // In these states only the flag changes and the world is not told; object_ is tested first
  // because the later checks read through it.
  if (!object_ || !object_->activeInHierarchy() || object_->destroyed() || !awoken_) return;
  if (on) {
    world().awaken(*this);
    world().queueStart(*this);
  } else {
    world().disable(*this);
  }
}

// Testing object_ lets this answer false for an unattached component.
bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && !object_->destroyed() && object_->activeInHierarchy();
}

RoutineId Component::startRoutine(Routine r) { return world().startRoutine(*this, std::move(r)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(id); }
void Component::stopAllRoutines() { world().stopRoutinesOf(this); }
bool Component::routineRunning(RoutineId id) const { return world().routineRunning(id); }

platform::Preferences& Component::prefs() const { return world().prefs(); }
Random& Component::random() const { return world().random(); }
double Component::time() const { return world().time(); }
void Component::log(const std::string& line) const { world().log().write(line); }
GameObject* Component::find(const std::string& name) const { return world().find(name); }
GameObject* Component::findWithTag(const std::string& tag) const { return world().findWithTag(tag); }
std::vector<GameObject*> Component::findAllWithTag(const std::string& tag) const {
  return world().findAllWithTag(tag);
}

}  // namespace engine
