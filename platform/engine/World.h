#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/engine/Broadphase.h"
#include "platform/engine/Builtins.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SortingLayers.h"
#include "platform/engine/SoundLedger.h"
#include "platform/services/Services.h"

namespace engine {

struct WorldOptions {
  std::vector<std::string> assetRoots;
  uint64_t seed = 1;
  int screenWidth = 540;
  int screenHeight = 960;
  bool echoLog = true;
};

// One thing to draw, in draw order.
struct Drawable {
  enum class Kind { Sprite, Text, Particle } kind;
  const GameObject* object;
  const Component* component;
  int layer;
  int order;
  size_t sequence;
  const Particle* particle = nullptr;
};

class World {
 public:
  static constexpr double kFixedStep = 0.02;
  static constexpr int kMaxFixedTicksPerFrame = 5;

  World(platform::Services services, WorldOptions options);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world whose code is running on this thread (the static instance() accessors use it).
  static World* current();
  void makeCurrent();

  // ---- the loop ----
  // One frame of `dt` seconds of the game clock.
  void frame(double dt);
  double time() const { return time_; }
  double deltaTime() const { return dt_; }
  uint64_t frameCount() const { return frame_; }
  int fixedTicksLastFrame() const { return ticksLastFrame_; }

  // ---- scenes ----
  // Loads at the end of this frame, as the game does (a later one while its files are coming).
  void loadScene(const std::string& name);
  // Loads at once (start-up, tests). Throws LoadError for a missing or malformed scene.
  void loadSceneNow(const std::string& name);
  const std::string& sceneName() const { return scene_; }
  // Counts scene loads, so that what was looked up in one scene is not trusted in the next.
  uint64_t sceneLoads() const { return sceneLoads_; }
  bool sceneExists(const std::string& name);
  const std::string& pendingScene() const { return pendingScene_; }

  // ---- objects ----
  // Active objects only, in scene order (the scene, then the objects kept across scenes).
  GameObject* find(const std::string& name) const;
  GameObject* findWithTag(const std::string& tag) const;
  std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
  // Active or not, for the driver and tests.
  GameObject* findAny(const std::string& name) const;
  // Names and tags that find() and findWithTag() looked for and did not find (scene checks).
  const std::set<std::string>& missedLookups() const { return missed_; }
  void clearMissedLookups() { missed_.clear(); }
  template <class T>
  T* findFirst() const {
    T* found = nullptr;
    forEachObject(false, [&](GameObject& o) {
      if (found) return;
      for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && !o.destroyed()) {
          found = t;
          return;
        }
    });
    return found;
  }
  GameObject& createObject(const std::string& name, GameObject* parent = nullptr);
  // Builds an object from a template ("Prefabs/Coin"); the whole tree, then awake. Throws LoadError.
  GameObject* instantiate(const std::string& templatePath, Vec3 position, GameObject* parent = nullptr);
  GameObject* instantiate(const std::string& templatePath);
  // A copy of a live object and its children, components and settings included.
  GameObject* clone(const GameObject& source, GameObject* parent = nullptr);
  // Takes effect at the end of the frame (or after `delay` seconds).
  void destroy(GameObject* object, float delay = 0.0f);
  void keepAcrossScenes(GameObject* object);
  // Answered from the world's own record, never from the object: a destroyed object is freed at
  // the end of its frame, so a pointer kept past that is only compared, not read.
  bool alive(const GameObject* object) const;
  bool alive(const Component* component) const;
  // The object this pointer was when it had that id: a freed object's address may be taken by a
  // new one, so a pointer kept across frames is checked with its id as well.
  bool alive(const GameObject* object, uint64_t id) const { return alive(object) && object->id() == id; }
  // The object numbered `id` (GameObject::id()), or null once it is gone.
  GameObject* findById(uint64_t id) const;

  // Static instance() caches, per world, one slot a type. A destroyed object clears its entries.
  template <class T>
  T* instance() {
    const size_t slot = instanceSlot<T>();
    if (slot < cache_.size() && cache_[slot]) return static_cast<T*>(cache_[slot]);
    T* t = findFirst<T>();
    if (t) {
      if (slot >= cache_.size()) cache_.resize(slot + 1, nullptr);
      cache_[slot] = t;
    }
    return t;
  }

  // ---- input ----
  // A pointer-down at a world point, dispatched in the next frame's press phase.
  void pointerDown(Vec2 worldPoint);
  // Screen pixels, origin bottom-left.
  void pointerDownScreen(float px, float py);
  bool primaryPointerDown() const { return pointerDownThisFrame_; }
  // The back key, offered to the enabled components of active objects in scene order until one
  // takes it; true when one did.
  bool offerBack();
  // Name of the object that took the last press ("" for none).
  const std::string& lastPressTarget() const { return lastPressTarget_; }

  // ---- services and shared state ----
  platform::Services& services() { return services_; }
  platform::Preferences& prefs();
  // Commits what the store holds uncommitted: every commit of the game goes through here. False
  // when the store refused it (prefs().lastError() says why); the writes stay pending.
  bool commitPrefs();
  Log& log() { return log_; }
  Random& random() { return random_; }
  Resources& resources() { return resources_; }
  SoundLedger& soundLedger() { return soundLedger_; }
  SortingLayers& layers() { return layers_; }
  Camera* mainCamera() const;
  int screenWidth = 540;
  int screenHeight = 960;

  // Everything drawable, back to front.
  std::vector<Drawable> drawList() const;
  // The same into `out` (cleared first), which keeps its room from frame to frame.
  void drawList(std::vector<Drawable>& out) const;

  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  // Paused, frames pass without the clock, so the ticks, the routines and the sound stand still;
  // the first press resumes the game and is not handed on.
  void setPaused(bool paused);
  bool paused() const { return paused_; }

  // ---- drawing between fixed ticks ----
  // With interpolation on (the window turns it on), what moved in the last fixed tick and has not
  // moved since is drawn between where that tick found it and where it left it, by the time since
  // the tick, so motion made in ticks runs smoothly whatever the frame rate. A jump (a panel
  // parked or brought back) is drawn where it lands. begin/end put the game's own values back
  // around a draw: what the game computes never sees the drawn ones.
  void setInterpolation(bool on) { interpolate_ = on; }
  void beginInterpolatedDraw();
  void endInterpolatedDraw();

  // Walks the loaded objects depth first in scene order.
  void forEachObject(bool activeOnly, const std::function<void(GameObject&)>& fn) const;

 private:
  // The engine's own bookkeeping: objects, components and the loader keep the world's lists and
  // routines in step through these; game code has no business with them.
  friend class GameObject;
  friend class Component;
  friend class SceneLoader;
  RoutineId startRoutine(Component& owner, Routine r);
  void stopRoutine(RoutineId id);
  void stopRoutinesOf(const Component* owner);
  bool routineRunning(RoutineId id) const;
  void objectActivated(GameObject& o);
  void objectDeactivated(GameObject& o);
  void componentAdded(Component& c);
  void reparented(GameObject& o, GameObject* oldParent);
  uint64_t nextObjectId() { return ++objectIds_; }
  void queueStart(Component& c);
  void forget(const Component* c);
  // The tree changed: the phase lists are rebuilt before they are next walked.
  void structureChanged() {
    listsDirty_ = true;
    ++structureChanges_;
  }

  // The instance cache's slot of a type, the same in every world.
  static size_t nextInstanceSlot();
  template <class T>
  static size_t instanceSlot() {
    // The browser build compiles without thread-safe statics: it has one thread.
    static const size_t slot = nextInstanceSlot();  // NOLINT(bugprone-dynamic-static-initializers)
    return slot;
  }
  // Runs a hook over a copy of a phase list. Until the tree next changes, every component of the
  // copy is on an object active in the hierarchy, as the list was built, so only its own enabled
  // flag is asked.
  template <class Hook>
  void runPhase(const std::vector<Component*>& list, const char* hook, Hook&& run);
  GameObject* instantiateAt(const std::string& templatePath, const Vec3* position, GameObject* parent);
  void runStarts();
  void fixedTick();
  void physicsStep();
  void dispatchPresses();
  void runRoutines();
  void endOfFrame();
  void destroyNow(GameObject* o);
  // Removes what a failed build made: every object made after the one numbered `lastId`.
  void discardCreatedAfter(uint64_t lastId);
  void unloadScene();
  // Frees the destroyed objects and drops every record that still names them.
  void freeDestroyed();
  void wake(GameObject& o);
  // The first hooks of a component on an active object: awake once, then onEnable when enabled.
  void awaken(Component& c);
  // onDisable, once, for a component whose onEnable ran.
  void disable(Component& c);
  // Runs one hook of a component. An exception is logged; from the hooks that would throw again
  // every frame (start, fixedUpdate, update) it also disables that component. Nothing a
  // component throws leaves the world, so the frame goes on and its writes are committed.
  enum class OnThrow { Log, Disable };
  template <class Hook>
  void guarded(Component& c, const char* hook, OnThrow then, Hook&& run) {
    try {
      run();
    } catch (...) {
      hookFailed(c, hook, then);
    }
  }
  // Says what the current exception was; disables the component when asked.
  void hookFailed(Component& c, const char* hook, OnThrow then);
  void walk(GameObject& o, bool activeOnly, const std::function<void(GameObject&)>& fn) const;
  // The flat lists the phases walk, rebuilt from the tree only after it changed.
  void refreshLists() const;
  std::vector<GameObject*>& rootsOf(const GameObject& o);

  platform::Services services_;
  WorldOptions options_;
  Log log_;
  Random random_;
  Resources resources_;
  SoundLedger soundLedger_;
  SortingLayers layers_;

  double time_ = 0, dt_ = 0, accumulator_ = 0;
  uint64_t frame_ = 0;
  int ticksLastFrame_ = 0;
  std::string scene_;
  std::string pendingScene_;
  uint64_t sceneLoads_ = 0;
  bool quit_ = false;
  bool paused_ = false;
  struct Pose {
    Vec3 position, angles, scale;
  };
  struct TickPose {
    uint64_t id;
    Pose before, after;
  };
  void poseBeforeTick();
  void poseAfterTick();
  bool interpolate_ = false;
  std::unordered_map<const GameObject*, TickPose> tickPoses_;
  std::vector<std::pair<GameObject*, Pose>> drawnPoses_;

  std::vector<std::unique_ptr<GameObject>> owned_;  // every object, live or destroyed this frame
  std::unordered_set<const GameObject*> liveObjects_;
  std::unordered_set<const Component*> liveComponents_;
  bool freeDue_ = false;  // something was destroyed since the last freeDestroyed()
  std::vector<GameObject*> sceneRoots_;
  std::vector<GameObject*> persistentRoots_;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<std::pair<double, GameObject*>> delayedDestroy_;
  std::vector<Component*> pendingStart_;
  uint64_t objectIds_ = 0;

  std::vector<std::unique_ptr<RoutineTask>> routines_;
  uint64_t routineIds_ = 0;

  std::vector<Vec2> presses_;
  bool pointerDownThisFrame_ = false;
  std::string lastPressTarget_;

  // The touching pairs (lower address first), sorted; kept from tick to tick for enter and exit.
  using ContactPair = std::pair<const Collider2D*, const Collider2D*>;
  std::vector<ContactPair> contacts_;
  std::unique_ptr<Broadphase> broadphase_;
  // Reused every tick, so that a steady tick allocates nothing.
  std::vector<Broadphase::Item> triggerItems_;
  std::vector<std::pair<size_t, size_t>> triggerPairs_;
  std::vector<ContactPair> touching_;
  std::vector<std::pair<Collider2D*, Collider2D*>> enters_, exits_;

  // What each phase touches, in scene order, for the objects active in the hierarchy.
  struct Lists {
    std::vector<GameObject*> objects;
    std::vector<Component*> fixed, updates;
    std::vector<Rigidbody2D*> bodies;
    std::vector<Collider2D*> colliders;
    // By collider: whether it or one of its parents has a body. Bodies come only with a component
    // added, and parents change only by a move or a destroy, all of which rebuild the lists.
    std::vector<uint8_t> colliderHasBody;
    std::vector<size_t> pressable;  // indexes into objects of those with a collider
    std::vector<Camera*> cameras;   // each object's first camera
    std::vector<Component*> drawn;  // sprites, labels and particle systems
  };
  mutable Lists lists_;
  mutable bool listsDirty_ = true;
  uint64_t structureChanges_ = 0;  // counts structureChanged()
  std::vector<Component*> scratch_;
  std::vector<Component*> cache_;  // by instanceSlot<T>(); null for none
  int building_ = 0;
  bool commitFailing_ = false;
  mutable std::set<std::string> missed_;
  std::unique_ptr<platform::Preferences> ownedPrefs_;
};

// Looks up the cached long-lived component of the current world.
template <class T>
T* instanceOf() {
  World* w = World::current();
  return w ? w->instance<T>() : nullptr;
}

}  // namespace engine
