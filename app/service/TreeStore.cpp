#include "TreeStore.h"

#include <stdexcept>

#include "Json.h"

namespace service {
namespace {

using nlohmann::json;

bool isValidUtf8(const std::string& text) {
  try {
    (void)json(text).dump();  // the serialiser rejects malformed UTF-8
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' that does not start an escape stays literal: the game's own escaping
// turns an empty name into a lone "%".
std::string percentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool isSegment(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos &&
         isValidUtf8(name);
}

// Keys join the segments with '/', so a '/' inside a name (and the escape
// character itself) is escaped; descendants of K are then exactly the keys
// that start with K + "/".
std::string encodeSegment(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '%')
      out += "%25";
    else if (c == '/')
      out += "%2F";
    else
      out += c;
  }
  return out;
}

std::string keyOf(const Segments& path, size_t count) {
  std::string key;
  for (size_t i = 0; i < count; ++i) {
    if (i) key += '/';
    key += encodeSegment(path[i]);
  }
  return key;
}

Segments splitKey(const std::string& key) {
  Segments out;
  size_t start = 0;
  for (;;) {
    const size_t slash = key.find('/', start);
    out.push_back(percentDecode(key.substr(start, slash - start)));
    if (slash == std::string::npos) return out;
    start = slash + 1;
  }
}

void checkMembers(const json& value) {
  if (!value.is_object()) return;
  for (const auto& [name, child] : value.items()) {
    if (!isSegment(name)) throw std::invalid_argument("member name \"" + name + "\" cannot be a node name");
    checkMembers(child);
  }
}

void insertLeaves(Statement& insert, const std::string& key, const json& value) {
  if (value.is_null()) return;
  if (value.is_object()) {
    for (const auto& [name, child] : value.items())
      insertLeaves(insert, key.empty() ? encodeSegment(name) : key + "/" + encodeSegment(name), child);
    return;
  }
  insert.bind(1, key).bind(2, value.dump());
  insert.run();
  insert.reset();
}

}  // namespace

std::optional<Segments> TreeStore::parseTarget(const std::string& target, std::string& error) {
  std::string raw = target.substr(0, target.find('?'));
  const std::string suffix = ".json";
  if (raw.size() < suffix.size() + 1 || raw[0] != '/' ||
      raw.compare(raw.size() - suffix.size(), suffix.size(), suffix) != 0) {
    error = "a node path is /<path>.json";
    return std::nullopt;
  }
  raw = raw.substr(1, raw.size() - 1 - suffix.size());
  Segments out;
  if (raw.empty()) return out;  // "/.json": the whole tree
  size_t start = 0;
  for (;;) {
    const size_t slash = raw.find('/', start);
    const std::string name = percentDecode(raw.substr(start, slash - start));
    if (!isSegment(name)) {
      error = "invalid node name in path (empty, \".\", \"..\" or not UTF-8)";
      return std::nullopt;
    }
    out.push_back(name);
    if (slash == std::string::npos) return out;
    start = slash + 1;
  }
}

nlohmann::json TreeStore::get(const Segments& path) {
  std::lock_guard guard(db_.lock());
  const std::string key = keyOf(path, path.size());
  if (!path.empty()) {
    Statement exact(db_, "SELECT value FROM tree WHERE key = ?1");
    exact.bind(1, key);
    if (exact.step()) return parseStoredJson(exact.text(0));
  }
  // '0' follows '/' in byte order, so this range is every key below `key`.
  Statement below(db_, path.empty() ? "SELECT key, value FROM tree ORDER BY key"
                                    : "SELECT key, value FROM tree WHERE key > ?1 AND key < ?2 ORDER BY key");
  if (!path.empty()) below.bind(1, key + "/").bind(2, key + "0");
  json node;  // null until a leaf turns up
  while (below.step()) {
    const Segments full = splitKey(below.text(0));
    json* at = &node;
    for (size_t i = path.size(); i < full.size(); ++i) {
      if (!at->is_object()) *at = json::object();
      at = &(*at)[full[i]];
    }
    *at = parseStoredJson(below.text(1));
  }
  return node;
}

void TreeStore::set(const Segments& path, const nlohmann::json& value) {
  if (path.empty() && !value.is_object() && !value.is_null())
    throw std::invalid_argument("the root of the tree holds only members");
  checkMembers(value);
  std::lock_guard guard(db_.lock());
  Transaction tx(db_);
  const std::string key = keyOf(path, path.size());
  if (path.empty()) {
    Statement(db_, "DELETE FROM tree").run();
  } else {
    Statement(db_, "DELETE FROM tree WHERE key = ?1 OR (key > ?2 AND key < ?3)")
        .bind(1, key)
        .bind(2, key + "/")
        .bind(3, key + "0")
        .run();
    // A leaf above the new node becomes an object that holds it.
    for (size_t n = 1; n < path.size(); ++n) {
      Statement(db_, "DELETE FROM tree WHERE key = ?1").bind(1, keyOf(path, n)).run();
    }
  }
  Statement insert(db_, "INSERT INTO tree (key, value) VALUES (?1, ?2)");
  insertLeaves(insert, key, value);
  tx.commit();
}

void TreeStore::remove(const Segments& path) {
  std::lock_guard guard(db_.lock());
  Transaction tx(db_);
  if (path.empty()) {
    Statement(db_, "DELETE FROM tree").run();
  } else {
    const std::string key = keyOf(path, path.size());
    Statement(db_, "DELETE FROM tree WHERE key = ?1 OR (key > ?2 AND key < ?3)")
        .bind(1, key)
        .bind(2, key + "/")
        .bind(3, key + "0")
        .run();
  }
  tx.commit();
}

}  // namespace service
