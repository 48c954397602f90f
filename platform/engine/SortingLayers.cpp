/*
 * Reads the ordered layer list from JSON and finds names in it by linear scan. A load replaces the
 * names and raises the list_ counter together, so a Remembered entry filled from the former list
 * is looked up again on its next use.
 */
#include "platform/engine/SortingLayers.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Fields.h"

namespace engine {

void SortingLayers::loadFile(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw LoadError(file + ": cannot open");
  auto j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("layers") || !j["layers"].is_array())
    throw LoadError(file + ": expected {\"layers\": [names, back to front]}");
  std::vector<std::string> names;
  for (auto& e : j["layers"]) {
    if (!e.is_string()) throw LoadError(file + ": layer names must be strings");
    names.push_back(e.get<std::string>());
  }
  if (names.empty()) throw LoadError(file + ": no layers");
  // Reached only when the whole file has passed, so a throw above leaves the former list in place.
  names_ = std::move(names);
  ++list_;
}

int SortingLayers::index(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  // 0 is also the first layer's own index; has() tells the two apart.
  return 0;
}

bool SortingLayers::has(const std::string& name) const {
  for (auto& n : names_)
    if (n == name) return true;
  return false;
}

}  // namespace engine
