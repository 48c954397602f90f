/*
 * Maps names to component factories, and types back to names, in one shared table.
 */
#include "platform/engine/Registry.h"

#include "platform/engine/Component.h"

namespace engine {

Registry& Registry::get() {
  // Filled by static initialisers before main, read-only afterwards.
  static Registry registry;
  return registry;
}

void Registry::add(const std::string& name, Factory factory, const std::type_info& type) {
  // Registering a name again replaces its factory.
  factories_[name] = std::move(factory);
  byType_[type.name()] = name;
}

std::unique_ptr<Component> Registry::create(const std::string& name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : it->second();
}

std::string Registry::nameOf(const std::type_info& type) const {
  auto it = byType_.find(type.name());
  // Empty for an unregistered type; GameObject::attach then falls back to the name it was given.
  return it == byType_.end() ? std::string() : it->second;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  // The map is ordered, so names come out sorted.
  for (auto& [k, v] : factories_) out.push_back(k);
  return out;
}

}  // namespace engine
