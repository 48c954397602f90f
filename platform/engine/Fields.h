#pragma once
// Every component describes its public fields once; the same list loads settings
// from scene files, dumps state for the headless driver, copies a live object,
// and names fields in error messages.
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

class GameObject;
class Component;
class World;

struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Resolves object references after a whole scene or template tree exists.
struct RefResolver {
  // By name ("Panel" or a path "Panel/Stage") or, in copies, by "#<id>".
  std::function<GameObject*(const std::string&)> lookup;
};

class Fields {
 public:
  enum class Mode { Load, Dump, Copy };

  Fields(Mode mode, nlohmann::json* data, std::string context);

  Mode mode() const { return mode_; }
  bool loading() const { return mode_ != Mode::Dump; }

  void field(const char* name, bool& v);
  void field(const char* name, int& v);
  void field(const char* name, long long& v);
  void field(const char* name, float& v);
  void field(const char* name, double& v);
  void field(const char* name, std::string& v);
  void field(const char* name, Vec2& v);
  void field(const char* name, Vec3& v);
  void field(const char* name, Color& v);
  void field(const char* name, std::vector<std::string>& v);
  void field(const char* name, std::vector<float>& v);
  void field(const char* name, std::vector<int>& v);
  void field(const char* name, nlohmann::json& v);
  void field(const char* name, GameObject*& v);
  void field(const char* name, std::vector<GameObject*>& v);

  template <class E>
  requires std::is_enum_v<E>
  void field(const char* name, E& v) {
    int i = static_cast<int>(v);
    field(name, i);
    v = static_cast<E>(i);
  }

  // A reference to a component: the first component of type T on the named object.
  template <class T>
  requires std::is_base_of_v<Component, T>
  void field(const char* name, T*& v) {
    componentRef(
        name, [&v](Component* c) { v = dynamic_cast<T*>(c); }, [&v]() -> Component* { return v; },
        [](GameObject& o) -> Component* { return findOn<T>(o); });
  }

  template <class T>
  requires std::is_base_of_v<Component, T>
  void field(const char* name, std::vector<T*>& v) {
    componentListRef(
        name, v.size(), [&v](size_t n) { v.assign(n, nullptr); },
        [&v](size_t i, Component* c) { v[i] = dynamic_cast<T*>(c); },
        [&v](size_t i) -> Component* { return v[i]; },
        [](GameObject& o) -> Component* { return findOn<T>(o); });
  }

  // Raises a LoadError naming the context and the field.
  [[noreturn]] void fail(const char* field, const std::string& what) const;

  // Keys of the settings object that no field consumed (typos in scene files).
  std::vector<std::string> unusedKeys() const;

  // References to resolve once the tree exists (Load and Copy modes).
  std::vector<std::function<void(const RefResolver&)>> pending;
  bool dumpIdsForRefs = false;  // Copy: dump references as "#id" instead of names
  // Dumps name a reference only when this world holds it alive; what it points at may be freed.
  const World* world = nullptr;
  const std::string& context() const { return context_; }

 private:
  template <class T>
  static Component* findOn(GameObject& o);
  void objectRef(const char* name, GameObject* current, std::function<void(GameObject*)> set);
  void objectListRef(const char* name, const std::vector<GameObject*>& current,
                     const std::function<void(size_t)>& resize, std::function<void(size_t, GameObject*)> set);
  void componentRef(const char* name, std::function<void(Component*)> set,
                    const std::function<Component*()>& get, std::function<Component*(GameObject&)> pick);
  void componentListRef(const char* name, size_t size, const std::function<void(size_t)>& resize,
                        std::function<void(size_t, Component*)> set,
                        const std::function<Component*(size_t)>& get,
                        std::function<Component*(GameObject&)> pick);
  template <class T>
  void scalar(const char* name, T& v, bool (nlohmann::json::*accepts)() const noexcept, const char* expected);
  const nlohmann::json* in(const char* name);
  nlohmann::json& out(const char* name);
  std::string refName(GameObject* o) const;
  // The component's object, or null when the component is gone.
  GameObject* objectOf(Component* c) const;

  Mode mode_;
  nlohmann::json* data_;
  std::string context_;
  std::set<std::string> used_;
};

}  // namespace engine

// Binds a member under its own name, so that the name is written once:
// ENGINE_FIELD(f, speed) is f.field("speed", speed).
#define ENGINE_FIELD(fields, member) (fields).field(#member, member)
