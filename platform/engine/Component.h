#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"

namespace platform {
class Preferences;
}

namespace engine {

class GameObject;
class World;
struct Transform;
class Collider2D;
class Random;

// Base of every behaviour attached to a game object.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // Hooks, called by the world in the frame order.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The world calls fixedUpdate, update and onPress only on the types that override them, as
  // make() reads off the type; an override may call these bases, which do nothing.
  virtual void fixedUpdate() {}
  virtual void update() {}
  // A press on the object. Components that do not override it take no presses.
  virtual void onPress() {}
  // The back key (Esc) was pressed; true when this component took it, before the back buttons.
  virtual bool onBack() { return false; }
  virtual void onTriggerEnter(Collider2D& /*other*/) {}
  virtual void onTriggerExit(Collider2D& /*other*/) {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // The public fields, for scene settings, driver dumps and copies.
  virtual void describe(Fields& /*f*/) {}

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Sets the flag with no hooks: for loaders building a tree that is not awake yet.
  void initEnabled(bool on) { enabled_ = on; }
  // Enabled, on an object active in the hierarchy, not destroyed.
  bool isActiveAndEnabled() const;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  const std::string& typeName() const { return typeName_; }

  template <class T>
  T* getComponent() const;
  bool isCircleCollider() const { return (kinds_ & kCircle) != 0; }

  // A new component of type T, knowing which of its hooks the world needs to call.
  template <class T, class... Args>
  static std::unique_ptr<T> make(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->overrides_ = overridesOf<T>();
    return c;
  }

  // Runs the routine at once up to its first wait; it ends with this component.
  RoutineId startRoutine(Routine r);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();
  bool routineRunning(RoutineId id) const;

  // Conveniences over the world.
  platform::Preferences& prefs() const;
  Random& random() const;
  double time() const;
  void log(const std::string& line) const;
  GameObject* find(const std::string& name) const;
  GameObject* findWithTag(const std::string& tag) const;
  std::vector<GameObject*> findAllWithTag(const std::string& tag) const;

 private:
  friend class World;
  friend class GameObject;
  friend class SceneLoader;
  GameObject* object_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;
  // What the world needs to know of the type, found once when attached.
  enum BuiltinKind : uint8_t {
    kBody = 1,
    kCollider = 2,
    kCamera = 4,
    kSprite = 8,
    kText = 16,
    kParticles = 32,
    kCircle = 64,
  };
  uint8_t kinds_ = 0;
  // The hooks a type overrides; one made without make() is taken to override them all.
  enum Hook : uint8_t { kFixedUpdateHook = 1, kUpdateHook = 2, kPressHook = 4 };
  template <class T>
  static constexpr uint8_t overridesOf() {
    static_assert(std::is_base_of_v<Component, T>);
    // A hook T does not override is still Component's own, so its pointer has Component's type.
    uint8_t hooks = 0;
    if (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) hooks |= kFixedUpdateHook;
    if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) hooks |= kUpdateHook;
    if (!std::is_same_v<decltype(&T::onPress), void (Component::*)()>) hooks |= kPressHook;
    return hooks;
  }
  uint8_t overrides_ = kFixedUpdateHook | kUpdateHook | kPressHook;
};

}  // namespace engine
