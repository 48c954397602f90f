#pragma once
// Component classes register by name so that scene files can name them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine/Component.h"

namespace engine {

class Registry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  static Registry& get();
  void add(const std::string& name, Factory factory, const std::type_info& type);
  // nullptr for an unknown name.
  std::unique_ptr<Component> create(const std::string& name) const;
  bool has(const std::string& name) const { return factories_.count(name) != 0; }
  // The registered name of a type, or its mangled name when unregistered.
  std::string nameOf(const std::type_info& type) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::string> byType_;
};

template <class T>
bool registerComponent(const char* name) {
  Registry::get().add(
      name, [] { return std::unique_ptr<Component>(Component::make<T>()); }, typeid(T));
  return true;
}

}  // namespace engine

#define ENGINE_CONCAT_(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_(a, b)
// Registers a component class under its own name; use once in its .cpp file.
#define ENGINE_COMPONENT(T)                                                                       \
  namespace {                                                                                     \
  [[maybe_unused]] const bool ENGINE_CONCAT(registered_, T) = ::engine::registerComponent<T>(#T); \
  }
