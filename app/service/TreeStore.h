#pragma once
// The tree database: a JSON tree addressed by slash-separated node paths.
// Leaves are stored one row each under their full path, so writing one node
// never rewrites its siblings, and reading a node composes its children.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Storage.h"

namespace service {

using Segments = std::vector<std::string>;

class TreeStore {
 public:
  explicit TreeStore(Storage& storage) : storage_(storage) {}

  // Splits the request target ("/users/AB%2FC.json?x") into decoded segments.
  // Percent escapes are decoded per segment, so an escaped '/' stays inside its
  // name. Fails (with the reason in `error`) on an empty segment, "." or "..",
  // or a name that is not UTF-8. "/.json" is the root: no segments.
  static std::optional<Segments> parseTarget(const std::string& target, std::string& error);
  // The row key a leaf at `path` is stored under.
  static std::string storedKey(const Segments& path);

  // The node at `path`, children composed into objects; null when absent.
  nlohmann::json get(const Segments& path);
  // The same, of at most `limit` leaves in key order after the stored key
  // `after` ("" from the start); `next` is the cursor of the next page, if any.
  nlohmann::json get(const Segments& path, size_t limit, const std::string& after,
                     std::optional<std::string>& next);
  // Replaces the node, children included. Null or an empty object removes it.
  // Throws std::invalid_argument for a member name that could not be a segment.
  void set(const Segments& path, const nlohmann::json& value);
  void remove(const Segments& path);

 private:
  Storage& storage_;
};

}  // namespace service
