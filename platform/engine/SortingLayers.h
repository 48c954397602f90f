#pragma once
#include <string>
#include <vector>

namespace engine {

// One ordered list of sorting layers, back to front.
class SortingLayers {
 public:
  void set(std::vector<std::string> names) { names_ = std::move(names); }
  // Throws LoadError on a malformed file.
  void loadFile(const std::string& file);
  // Position of a layer, back to front; an unknown name sorts as the first layer.
  int index(const std::string& name) const;
  bool has(const std::string& name) const;
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_{"Default"};
};

}  // namespace engine
