// Routines: started at once up to their first wait, resumed once a frame, ended with their owner.
#include "platform/engine/CurrentWorld.h"
#include "platform/engine/World.h"

namespace engine {

// Runs coroutines as tasks in routines_. Starting resumes the routine at once, and runRoutines()
// then resumes leaf, which starts as the root, once its wait is over. Stopping only sets
// cancelled; the coroutine frame is destroyed later, because it may be the one calling. An
// inactive owner or invalid routine gives id 0, which never counts as running.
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
  // Ended and cancelled routines are freed here, when none of them is running; the others keep
  // their order, moved up in place.
  size_t kept = 0;
  for (size_t i = 0; i < routines_.size(); ++i) {
    auto& t = routines_[i];
    if (t->cancelled || t->failed || t->root.done()) {
      t->root.destroy();
      continue;
    }
    if (kept != i) routines_[kept] = std::move(t);
    ++kept;
  }
  routines_.resize(kept);
}

}  // namespace engine
