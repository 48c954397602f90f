#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace engine {

class World;
class GameObject;
class Rigidbody2D;
class Collider2D;
class CircleCollider2D;
class Camera;
class SpriteRenderer;
class TextLabel;
class ParticleSystem;

// Position, local scale and rotation (Euler degrees; 2D turns about z).
// World values compose through the parents.
struct Transform {
  Vec3 localPosition;
  Vec3 localScale{1, 1, 1};
  Vec3 localEulerAngles;

  Vec3 position() const;
  void setPosition(const Vec3& world);
  void setPosition(float x, float y, float z) { setPosition(Vec3(x, y, z)); }
  // World rotation about z in degrees.
  float rotationZ() const;
  Vec3 eulerAngles() const;
  void setEulerAngles(const Vec3& world);
  void setRotationZ(float degrees);
  Vec3 lossyScale() const;
  void translate(const Vec3& delta) { setPosition(position() + delta); }
  // A local point of this transform in world space, and back.
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  // transformPoint(local), rotationZ() and lossyScale() to the last bit, in one walk up the parents.
  struct Placement {
    Vec3 point;
    float rotation = 0;
    Vec3 scale;
  };
  Placement placement(const Vec3& local) const;

  GameObject* owner = nullptr;
};

class GameObject {
 public:
  GameObject(World& world, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  std::string name;
  std::string tag = "Untagged";
  Transform transform;

  uint64_t id() const { return id_; }
  World& world() const { return *world_; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool on);
  // Sets the flag with no hooks: for loaders building a tree that is not awake yet.
  void initActive(bool on);
  bool destroyed() const { return destroyed_; }

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  // A direct child by name, active or not.
  GameObject* findChild(const std::string& childName) const;
  // Moves under a new parent (nullptr: a root of the scene), keeping the world position.
  void setParent(GameObject* newParent, bool keepWorld = true);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = as<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = as<T>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first; inactive ones included when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_) {
      if (!includeInactive && !ch->activeSelf()) continue;
      if (auto* t = ch->template getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }

  // Adds a component in code; it wakes at once when the object is active.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = Component::make<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c), typeid(T).name());
    return ref;
  }
  Component& attach(std::unique_ptr<Component> c, const std::string& typeName);
  // The first body on this object, found without a cast.
  Rigidbody2D* firstBody() const;

 private:
  friend class World;
  friend class SceneLoader;
  friend struct Transform;
  // The built-in kind a type stands for (0 for the others), as attach() recorded it.
  template <class T>
  static constexpr uint8_t builtinKind() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, Rigidbody2D>) return Component::kBody;
    if constexpr (std::is_same_v<U, Collider2D>) return Component::kCollider;
    if constexpr (std::is_same_v<U, CircleCollider2D>) return Component::kCircle;
    if constexpr (std::is_same_v<U, Camera>) return Component::kCamera;
    if constexpr (std::is_same_v<U, SpriteRenderer>) return Component::kSprite;
    if constexpr (std::is_same_v<U, TextLabel>) return Component::kText;
    if constexpr (std::is_same_v<U, ParticleSystem>) return Component::kParticles;
    return 0;
  }
  // The component as a T, or null: a built-in kind is read from the flags found when it was
  // attached (the same answer as the cast, which the type never changes), the rest is cast.
  template <class T>
  static T* as(Component* c) {
    if constexpr (builtinKind<T>() != 0)
      return (c->kinds_ & builtinKind<T>()) ? static_cast<T*>(c) : nullptr;
    else
      return dynamic_cast<T*>(c);
  }
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (auto* ch : children_)
      if (includeInactive || ch->activeSelf()) ch->template collectInChildren<T>(out, includeInactive);
  }

  World* world_;
  uint64_t id_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
  bool persistent_ = false;
};

template <class T>
T* Component::getComponent() const {
  return object_->getComponent<T>();
}

template <class T>
Component* Fields::findOn(GameObject& o) {
  return o.getComponent<T>();
}

}  // namespace engine
