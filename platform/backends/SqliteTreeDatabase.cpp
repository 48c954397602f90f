/*
 * Keeps a JSON tree as rows keyed by slash-joined paths, with a sequence number that preserves
 * member order and puts parents before children. A write is parsed and checked first, then one
 * transaction deletes the old subtree and inserts the new one through NodeWriter. A read fetches
 * the node and its descendants in sequence order and nests them into one JSON value again. SQLite
 * errors in writes, removals and reads end as log lines rather than reaching the caller.
 */
#include "platform/backends/SqliteTreeDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/backends/SqliteStatement.h"

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

// The most levels a REST tree database accepts; deeper writes are refused the same way.
constexpr size_t kMaxDepth = 32;

// A file without tables counts as ours and gets the table if it can be written. Otherwise it needs
// a `nodes` table with exactly the expected columns; further tables beside it do not matter.
SqliteConnection::Schema treeSchema(SqliteConnection& db, bool writable) {
  SqliteStatement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
  bool any = false, ours = false;
  while (tables.step()) {
    any = true;
    if (tables.columnText(0) == "nodes") ours = true;
  }
  if (!any) {
    // An empty file that cannot be written stays empty; reading it finds no nodes.
    if (writable) {
      db.exec(
          "CREATE TABLE nodes (path TEXT PRIMARY KEY NOT NULL, seq INTEGER NOT NULL, value TEXT) WITHOUT "
          "ROWID");
    }
    return SqliteConnection::Schema::Ours;
  }
  if (!ours) return SqliteConnection::Schema::Foreign;
  // Ordering by cid gives the declared order, so an added, missing or swapped column makes the
  // file Foreign.
  SqliteStatement columns(db, "SELECT name FROM pragma_table_info('nodes') ORDER BY cid");
  std::string names;
  while (columns.step()) names += columns.columnText(0) + ",";
  return names == "path,seq,value," ? SqliteConnection::Schema::Ours : SqliteConnection::Schema::Foreign;
}

// Decides what is stored at all: {"a":{"b":null}} has no content, while false, 0, "" and [] have.
bool hasContent(const Json& j) {
  if (j.is_null()) return false;
  if (!j.is_object()) return true;
  for (const auto& [key, value] : j.items()) {
    if (hasContent(value)) return true;
  }
  return false;
}

// Counts levels with the leaf included: 1 gives 1 and {"a":{"b":1}} gives 3. Arrays count as one
// level whatever they hold, since they are stored as leaves.
size_t depth(const Json& j) {
  if (!j.is_object()) return 1;
  size_t deepest = 0;
  for (const auto& [key, value] : j.items()) deepest = std::max(deepest, depth(value));
  return deepest + 1;
}

// Lists the shallowest first and leaves out the path itself: "a/b/c" gives "a", "a/b". Callers
// depend on this order.
std::vector<std::string> ancestorsOf(const std::string& path) {
  std::vector<std::string> out;
  for (size_t pos = path.find('/'); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    out.push_back(path.substr(0, pos));
  }
  return out;
}

// Descendants of `path` are exactly the paths between "path/" and "path0", since '0' follows '/'.
std::string lowerBound(const std::string& path) { return path + "/"; }
// For "a" the range takes in "a/b" but not the siblings "a-b", "ab" or "a0"; both bounds are
// exclusive.
std::string upperBound(const std::string& path) { return path + "0"; }

class NodeWriter {
 public:
  // The highest number is read just once, so nothing else may add rows while a writer is in use.
  // An empty table yields 0, and numbering starts at 1.
  explicit NodeWriter(SqliteConnection& db)
      : insert_(db, "INSERT INTO nodes (path, seq, value) VALUES (?1, ?2, ?3)") {
    SqliteStatement last(db, "SELECT COALESCE(MAX(seq), 0) FROM nodes");
    last.step();
    next_ = last.columnInt(0) + 1;
  }

  std::int64_t nextSeq() { return next_++; }

  // The node's row goes in before its members draw their numbers, which keeps parents first. The
  // one insert statement can serve the whole recursion because run has reset it before the next
  // level starts.
  void insert(const std::string& path, const Json& value, std::int64_t seq) {
    if (value.is_object()) {
      insert_.bind(1, path).bind(2, seq).bindNull(3).run();
      for (const auto& [key, member] : value.items()) {
        if (!hasContent(member)) continue;
        std::string name = TreePath::escapeName(key);
        insert(path.empty() ? name : path + "/" + name, member, nextSeq());
      }
    } else {
      insert_.bind(1, path).bind(2, seq).bind(3, value.dump()).run();
    }
  }

  // The root has no row of its own, so its members are written as top-level nodes.
  void insertChildren(const Json& value) {
    for (const auto& [key, member] : value.items()) {
      if (hasContent(member)) insert(TreePath::escapeName(key), member, nextSeq());
    }
  }

 private:
  SqliteStatement insert_;
  std::int64_t next_ = 1;
};

}  // namespace

SqliteTreeDatabase::SqliteTreeDatabase(std::string path, LogFunction log, bool completeOnWorkerThread)
    : file_(std::move(path)), log_(std::move(log)), workerThread_(completeOnWorkerThread) {
  db_ = std::move(SqliteConnection::openStore(file_, treeSchema, log_).db);
  db_.checkpointOnClose(true);
}

// Destroying a std::thread that is still joinable would terminate the program.
SqliteTreeDatabase::~SqliteTreeDatabase() {
  if (checker_.joinable()) checker_.join();
}

void SqliteTreeDatabase::say(const std::string& line) const {
  if (log_) log_(line);
}

// Availability is read on the calling thread, so the worker never touches the connection. `done`
// must not start another check or destroy this object from the worker, as that thread would then
// join itself.
void SqliteTreeDatabase::checkDependencies(std::function<void(bool available)> done) {
  if (checker_.joinable()) checker_.join();
  bool available = db_.isOpen();
  if (!done) return;
  if (!workerThread_) {
    done(available);
    return;
  }
  checker_ = std::thread([done = std::move(done), available] { done(available); });
}

void SqliteTreeDatabase::removeSubtree(const std::string& path) {
  if (path.empty()) {
    db_.exec("DELETE FROM nodes");
    return;
  }
  SqliteStatement erase(db_, "DELETE FROM nodes WHERE path = ?1 OR (path > ?2 AND path < ?3)");
  erase.bind(1, path).bind(2, lowerBound(path)).bind(3, upperBound(path)).run();
}

// Climbs from the nearest parent and stops at the first ancestor that still has a child, since
// those above it then have one too. After removing "a/b/c" with "a/d" left, "a/b" goes and "a"
// stays.
void SqliteTreeDatabase::pruneEmptyAncestors(const std::string& path) {
  SqliteStatement child(db_, "SELECT 1 FROM nodes WHERE path > ?1 AND path < ?2 LIMIT 1");
  SqliteStatement erase(db_, "DELETE FROM nodes WHERE path = ?1 AND value IS NULL");
  auto ancestors = ancestorsOf(path);
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    bool hasChild = child.bind(1, lowerBound(*it)).bind(2, upperBound(*it)).step();
    child.reset();
    if (hasChild) break;
    erase.bind(1, *it).run();
  }
}

// The checks come before any change to the table, so a refused write leaves the stored tree as it
// was.
void SqliteTreeDatabase::set(const TreePath& path, const std::string& rawJson) {
  const std::string where = path.str();
  Json value;
  try {
    value = Json::parse(rawJson);
  } catch (const Json::exception& e) {
    say("Tree database refused a write at /" + where + ": not JSON (" + e.what() + ")");
    return;
  }
  // Setting {"c":1} at "a/b" counts 2 segments plus depth 2, so 4 levels.
  if (path.segments().size() + depth(value) > kMaxDepth) {
    say("Tree database refused a write at /" + where + ": deeper than " + std::to_string(kMaxDepth) +
        " levels");
    return;
  }
  // A null or empty object passes here and clears the whole tree.
  if (where.empty() && hasContent(value) && !value.is_object()) {
    say("Tree database refused a write at the root: only an object can be stored there");
    return;
  }
  if (!db_.isOpen()) {
    say("Tree database " + file_ + " is not open; write at /" + where + " lost");
    return;
  }
  try {
    SqliteTransaction tx(db_);
    // Must be read before removeSubtree deletes the row that holds it.
    std::optional<std::int64_t> oldSeq;
    if (!where.empty()) {
      SqliteStatement seq(db_, "SELECT seq FROM nodes WHERE path = ?1");
      if (seq.bind(1, where).step()) oldSeq = seq.columnInt(0);
    }
    removeSubtree(where);
    // Writing a value without content amounts to a removal.
    if (!hasContent(value)) {
      pruneEmptyAncestors(where);
    } else if (where.empty()) {
      NodeWriter(db_).insertChildren(value);
    } else {
      NodeWriter writer(db_);
      SqliteStatement find(db_, "SELECT value IS NULL FROM nodes WHERE path = ?1");
      SqliteStatement add(db_, "INSERT INTO nodes (path, seq, value) VALUES (?1, ?2, NULL)");
      SqliteStatement toObject(db_, "UPDATE nodes SET value = NULL WHERE path = ?1");
      // Going from the top down gives each missing ancestor a lower number than the nodes below
      // it, which get relies on.
      for (const auto& ancestor : ancestorsOf(where)) {
        bool exists = find.bind(1, ancestor).step();
        bool isObject = exists && find.columnInt(0) != 0;
        find.reset();
        // A leaf on the way becomes an object, as a REST tree does.
        if (!exists) {
          add.bind(1, ancestor).bind(2, writer.nextSeq()).run();
        } else if (!isObject) {
          toObject.bind(1, ancestor).run();
        }
      }
      // A replaced node keeps its place among its siblings.
      writer.insert(where, value, oldSeq ? *oldSeq : writer.nextSeq());
    }
    tx.commit();
  } catch (const SqliteError& e) {
    say("Tree database write at /" + where + " failed: " + e.what());
  }
}

void SqliteTreeDatabase::remove(const TreePath& path) {
  const std::string where = path.str();
  if (!db_.isOpen()) {
    say("Tree database " + file_ + " is not open; removal of /" + where + " lost");
    return;
  }
  try {
    SqliteTransaction tx(db_);
    removeSubtree(where);
    pruneEmptyAncestors(where);
    tx.commit();
  } catch (const SqliteError& e) {
    say("Tree database removal of /" + where + " failed: " + e.what());
  }
}

// A missing node and a failed read both give nullopt; a failure also leaves a log line.
std::optional<std::string> SqliteTreeDatabase::get(const TreePath& path) {
  const std::string where = path.str();
  if (!db_.isOpen()) return std::nullopt;
  try {
    SqliteStatement rows =
        where.empty() ? SqliteStatement(db_, "SELECT path, value FROM nodes ORDER BY seq")
                      : SqliteStatement(db_,
                                        "SELECT path, value FROM nodes"
                                        " WHERE path = ?1 OR (path > ?2 AND path < ?3) ORDER BY seq");
    if (!where.empty()) rows.bind(1, where).bind(2, lowerBound(where)).bind(3, upperBound(where));
    Json result;
    bool found = where.empty();
    if (where.empty()) result = Json::object();
    // Rows come parents first: a node's seq is always below those of the nodes under it.
    while (rows.step()) {
      std::string rowPath = rows.columnText(0);
      bool leaf = rows.columnType(1) != SQLITE_NULL;
      Json value = leaf ? Json::parse(rows.columnText(1)) : Json::object();
      if (rowPath == where) {
        result = std::move(value);
        found = true;
        continue;
      }
      // When "a/b" is asked for, row "a/b/c/d" leaves "c/d": the loop descends into "c" and the
      // slot is "d".
      std::string rest = where.empty() ? rowPath : rowPath.substr(where.size() + 1);
      Json* node = &result;
      size_t start = 0;
      for (size_t slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/', start)) {
        node = &(*node)[rest.substr(start, slash - start)];
        start = slash + 1;
      }
      Json& slot = (*node)[rest.substr(start)];
      // An object row must not replace an object already in the slot, or members placed there
      // would be lost.
      if (leaf || !slot.is_object()) slot = std::move(value);
    }
    if (!found || (where.empty() && result.empty())) return std::nullopt;
    return result.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const SqliteError& e) {
    say("Tree database read of /" + where + " failed: " + e.what());
  } catch (const Json::exception& e) {
    say("Tree database read of /" + where + " failed: " + e.what());
  }
  return std::nullopt;
}

}  // namespace platform
