#include "TreeStore.h"

#include <algorithm>
#include <stdexcept>

#include "Json.h"
#include "Rollups.h"
#include "Url.h"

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

// The leaves of `value` under `key`, as rows of full key and JSON text.
void collectLeaves(const std::string& key, const json& value,
                   std::vector<std::pair<std::string, std::string>>& out) {
  if (value.is_null()) return;
  if (value.is_object()) {
    for (const auto& [name, child] : value.items())
      collectLeaves(key.empty() ? encodeSegment(name) : key + "/" + encodeSegment(name), child, out);
    return;
  }
  out.emplace_back(key, value.dump());
}

// The node $1 and every key below it ('0' follows '/' in byte order: $2 and $3 are $1 + "/" and
// $1 + "0"). Written as one range of the key index with a filter, where an OR of the two would
// have the database merge two searches and sort them for every read.
constexpr const char* kNodeRange = "key >= $1 AND key < $3 AND (key = $1 OR key > $2)";

// Removes the node at `key` with everything below it; "" is the whole tree.
void removeNode(Sql& sql, const std::string& key) {
  if (key.empty()) return sql.run("DELETE FROM tree");
  sql.run("DELETE FROM tree WHERE " + std::string(kNodeRange), {key, key + "/", key + "0"});
}

// The keys above the node, the root ("") first.
std::vector<std::string> keysAbove(const Segments& path) {
  std::vector<std::string> out;
  for (size_t n = 0; n < path.size(); ++n) out.push_back(keyOf(path, n));
  return out;
}

constexpr size_t kRowsPerInsert = 500;

}  // namespace

std::string TreeStore::storedKey(const Segments& path) { return keyOf(path, path.size()); }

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
  std::optional<std::string> next;
  return get(path, 0, "", next);
}

nlohmann::json TreeStore::get(const Segments& path, size_t limit, const std::string& after,
                              std::optional<std::string>& next) {
  const std::string key = keyOf(path, path.size());
  next.reset();
  std::vector<SqlRow> rows;
  // No limit is the largest one: both engines take it, where NULL and -1 are each one's own.
  const std::string count = limit ? std::to_string(limit) : "9223372036854775807";
  // Each form is one range of the key index: a cursor is a key below the node (or the node itself).
  storage_.read([&](Sql& sql) {
    if (path.empty())
      rows = sql.query("SELECT key, value FROM tree WHERE key > $1 ORDER BY key LIMIT CAST($2 AS BIGINT)",
                       {after, count});
    else if (after < key)
      rows = sql.query("SELECT key, value FROM tree WHERE " + std::string(kNodeRange) +
                           " ORDER BY key LIMIT CAST($4 AS BIGINT)",
                       {key, key + "/", key + "0", count});
    else
      rows = sql.query(
          "SELECT key, value FROM tree WHERE key > $1 AND key < $2 ORDER BY key LIMIT CAST($3 AS BIGINT)",
          {std::max(after, key + "/"), key + "0", count});
  });
  if (limit && rows.size() == limit) next = rows.back()[0];
  json node;  // null until a leaf turns up
  for (const auto& row : rows) {
    if (!path.empty() && row[0] == key) return parseStoredJson(row[1].value_or("null"));
    const Segments full = splitKey(row[0].value_or(""));
    json* at = &node;
    for (size_t i = path.size(); i < full.size(); ++i) {
      if (!at->is_object()) *at = json::object();
      at = &(*at)[full[i]];
    }
    *at = parseStoredJson(row[1].value_or("null"));
  }
  return node;
}

void TreeStore::set(const Segments& path, const nlohmann::json& value) {
  if (path.empty() && !value.is_object() && !value.is_null())
    throw std::invalid_argument("the root of the tree holds only members");
  checkMembers(value);
  const std::string key = keyOf(path, path.size());
  std::vector<std::pair<std::string, std::string>> leaves;
  collectLeaves(key, value, leaves);
  const std::vector<std::string> above = keysAbove(path);
  storage_.write([&](Sql& sql) {
    sql.lockNodes(key, above);
    removeNode(sql, key);
    // A leaf above the new node becomes an object that holds it.
    for (size_t n = 1; n < above.size(); ++n) sql.run("DELETE FROM tree WHERE key = $1", {above[n]});
    for (size_t first = 0; first < leaves.size(); first += kRowsPerInsert) {
      std::string statement = "INSERT INTO tree (key, value) VALUES ";
      SqlParams params;
      for (size_t i = first; i < std::min(leaves.size(), first + kRowsPerInsert); ++i) {
        if (i > first) statement += ", ";
        statement +=
            "($" + std::to_string(params.size() + 1) + ", $" + std::to_string(params.size() + 2) + ")";
        params.push_back(leaves[i].first);
        params.push_back(leaves[i].second);
      }
      sql.run(statement, params);
    }
    // users/<player>/... may carry the player's country, which the rollups count players by.
    if (path.size() >= 2 && path.size() <= 4 && path[0] == "users") noteCountry(sql, path[1]);
  });
}

void TreeStore::remove(const Segments& path) {
  const std::string key = keyOf(path, path.size());
  const std::vector<std::string> above = keysAbove(path);
  storage_.write([&](Sql& sql) {
    sql.lockNodes(key, above);
    removeNode(sql, key);
  });
}

}  // namespace service
