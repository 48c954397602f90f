// The frame loop: starts, fixed ticks, presses, the frame tick, routines, end of frame, commit.
#include "platform/engine/World.h"

#include <atomic>

#include "platform/engine/Broadphase.h"
#include "platform/engine/CurrentWorld.h"

namespace engine {

World*& currentWorldSlot() {
  thread_local World* current = nullptr;
  return current;
}

World* World::current() { return currentWorldSlot(); }
void World::makeCurrent() { currentWorldSlot() = this; }

World::World(platform::Services services, WorldOptions options)
    : services_(std::move(services)),
      options_(std::move(options)),
      random_(options_.seed),
      resources_(options_.assetRoots),
      broadphase_(std::make_unique<Broadphase>()) {
  linkBuiltins();
  screenWidth = options_.screenWidth;
  screenHeight = options_.screenHeight;
  log_.echo = options_.echoLog;
  if (!services_.prefs) {
    ownedPrefs_ =
        std::make_unique<platform::Preferences>(std::make_unique<platform::MemoryPreferencesBackend>());
    services_.prefs = ownedPrefs_.get();
  }
  if (auto f = resources_.locate("sorting_layers", ".json")) layers_.loadFile(*f);
  makeCurrent();
}

World::~World() {
  {
    CurrentScope scope(this);
    // Routines first: their frames may hold references into components.
    for (auto& t : routines_)
      if (t->root) t->root.destroy();
    routines_.clear();
    soundLedger_.setSink(nullptr);
    owned_.clear();
  }
  // No thread keeps pointing at a world that is gone.
  if (currentWorldSlot() == this) currentWorldSlot() = nullptr;
}

platform::Preferences& World::prefs() { return *services_.prefs; }

void World::hookFailed(Component& c, const char* hook, OnThrow then) {
  std::string what;
  try {
    throw;
  } catch (const std::exception& e) {
    what = std::string(": ") + e.what();
  } catch (...) {
  }
  const std::string who = c.typeName() + " on '" + c.gameObject().name + "': ";
  if (then == OnThrow::Log) {
    log_.warn(who + hook + " failed" + what);
    return;
  }
  log_.warn(who + hook + " failed, component disabled" + what);
  c.setEnabled(false);
}

size_t World::nextInstanceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

template <class Hook>
void World::runPhase(const std::vector<Component*>& list, const char* hook, Hook&& run) {
  scratch_ = list;
  const uint64_t changes = structureChanges_;
  for (Component* c : scratch_) {
    if (!c->started_ || !c->enabled_) continue;
    if (structureChanges_ != changes && !c->isActiveAndEnabled()) continue;
    guarded(*c, hook, OnThrow::Disable, [&] { run(c); });
  }
}

void World::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  presses_.clear();
  log_.write(paused ? "Paused" : "Resumed");
}

void World::frame(double dt) {
  CurrentScope scope(this);
  if (paused_) {
    if (!presses_.empty()) setPaused(false);
    if (services_.http) services_.http->poll();
    return;
  }
  ++frame_;
  dt_ = dt;
  time_ += dt;
  pointerDownThisFrame_ = false;

  // 1. Services: network replies and the ad network's clock.
  if (services_.http) services_.http->poll();
  if (services_.analytics) services_.analytics->poll();
  if (services_.ads) services_.ads->update(time_);

  // 2. Start.
  runStarts();

  // 3. Fixed ticks.
  accumulator_ += dt;
  int ticks = 0;
  while (accumulator_ + 1e-9 >= kFixedStep && ticks < kMaxFixedTicksPerFrame) {
    accumulator_ -= kFixedStep;
    if (interpolate_) poseBeforeTick();
    fixedTick();
    if (interpolate_) poseAfterTick();
    ++ticks;
  }
  if (accumulator_ >= kFixedStep) accumulator_ = 0;  // a stall never snowballs
  ticksLastFrame_ = ticks;

  // 4. Presses.
  dispatchPresses();

  // 5. Frame tick, over the components live when it begins.
  refreshLists();
  runPhase(lists_.updates, "update", [](Component* c) { c->update(); });

  // 6. Routines.
  runRoutines();

  // 7. Destroys and scene load.
  endOfFrame();

  // 8. Commit what this frame wrote.
  soundLedger_.prune(time_);
  commitPrefs();
}

bool World::commitPrefs() {
  if (!services_.prefs->dirty()) return true;
  bool ok = services_.prefs->commit();
  // Said once until a commit goes through again, not sixty times a second.
  if (!ok && !commitFailing_) log_.warn("Preferences: commit failed, kept in memory and retried");
  if (ok && commitFailing_) log_.write("Preferences: committed again");
  commitFailing_ = !ok;
  return ok;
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
    guarded(*c, "start", OnThrow::Disable, [c] { c->start(); });
  }
}

void World::fixedTick() {
  refreshLists();
  runPhase(lists_.fixed, "fixedUpdate", [](Component* c) { c->fixedUpdate(); });
  physicsStep();
}

}  // namespace engine
