#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A node path in the tree database. Names from outside are escaped so that a
// name can never add or climb a path segment.
class TreePath {
 public:
  TreePath() = default;
  TreePath child(const std::string& name) const;
  std::string str() const;  // segments joined by '/'
  const std::vector<std::string>& segments() const { return segments_; }
  static std::string escapeName(const std::string& name);

 private:
  std::vector<std::string> segments_;
};

class TreeDatabase {
 public:
  virtual ~TreeDatabase() = default;
  // May complete on another thread; the caller publishes the result safely.
  virtual void checkDependencies(std::function<void(bool available)> done) = 0;
  virtual void set(const TreePath& path, const std::string& rawJson) = 0;
  virtual void remove(const TreePath& path) = 0;
  // Reads a node back as JSON text (tests, the companion service's listing).
  virtual std::optional<std::string> get(const TreePath& path) = 0;
};

}  // namespace platform
