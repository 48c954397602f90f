#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One ordered list of sorting layers, back to front.
class SortingLayers {
 public:
  // A name's position as last looked up for one field, and the list it was looked up in.
  struct Remembered {
    std::string name;
    int index = 0;
    uint64_t list = 0;  // 0: never looked up
  };

  void set(std::vector<std::string> names) {
    names_ = std::move(names);
    ++list_;
  }
  // Throws LoadError on a malformed file.
  void loadFile(const std::string& file);
  // Position of a layer, back to front; an unknown name sorts as the first layer.
  int index(const std::string& name) const;
  // The same, looked up again only when the name or the list changed since `seen` was filled.
  int index(const std::string& name, Remembered& seen) const {
    if (seen.list != list_ || seen.name != name) seen = {name, index(name), list_};
    return seen.index;
  }
  bool has(const std::string& name) const;
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_{"Default"};
  uint64_t list_ = 1;  // counts the lists set
};

}  // namespace engine
