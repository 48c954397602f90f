#include "platform/backends/SqlitePreferencesBackend.h"

#include <sqlite3.h>
#include <unistd.h>

#include <limits>
#include <random>

namespace platform {

namespace {

const char* kindName(PrefKind kind) {
  switch (kind) {
    case PrefKind::Int:
      return "int";
    case PrefKind::Float:
      return "float";
    case PrefKind::String:
      return "string";
  }
  return "string";
}

bool hasTable(SqliteConnection& db, const char* name) {
  SqliteStatement q(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  q.bind(1, std::string(name));
  return q.step();
}

SqliteConnection::Schema prefsSchema(SqliteConnection& db, bool writable) {
  SqliteStatement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
  bool any = false, ours = false;
  while (tables.step()) {
    any = true;
    if (tables.columnText(0) == "prefs") ours = true;
  }
  tables = SqliteStatement();
  if (!any) {
    // An empty file that cannot be written stays empty: a store without values.
    if (!writable) return SqliteConnection::Schema::Ours;
    db.exec(
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
        " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')), value) WITHOUT ROWID");
    ours = true;
  }
  if (!ours) return SqliteConnection::Schema::Foreign;
  SqliteStatement columns(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
  std::string names;
  while (columns.step()) names += columns.columnText(0) + ",";
  if (names != "key,kind,value,") return SqliteConnection::Schema::Foreign;
  // Stores from before the commit counter get it on their first open.
  if (writable && !hasTable(db, "store_state"))
    db.exec("CREATE TABLE store_state (id INTEGER NOT NULL, commits INTEGER NOT NULL)");
  return SqliteConnection::Schema::Ours;
}

// One row as load() reads it: false for a value that is not of the row's kind.
bool decodeRow(const SqliteStatement& rows, PrefValue& v) {
  std::string kind = rows.columnText(1);
  int type = rows.columnType(2);
  if (kind == "int" && type == SQLITE_INTEGER && rows.columnInt(2) >= std::numeric_limits<int>::min() &&
      rows.columnInt(2) <= std::numeric_limits<int>::max()) {
    v.kind = PrefKind::Int;
    v.i = static_cast<int>(rows.columnInt(2));
  } else if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER || type == SQLITE_NULL)) {
    v.kind = PrefKind::Float;
    // SQLite keeps a NaN as NULL.
    v.f = type == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                              : static_cast<float>(rows.columnDouble(2));
  } else if (kind == "string" && type == SQLITE_TEXT) {
    v.kind = PrefKind::String;
    v.s = rows.columnText(2);
  } else {
    return false;
  }
  return true;
}

std::int64_t newStoreId() {
  std::uint64_t bits = 0;
  if (getentropy(&bits, sizeof bits) != 0) bits = std::random_device{}();
  return static_cast<std::int64_t>(bits >> 1) | 1;
}

}  // namespace

SqlitePreferencesBackend::SqlitePreferencesBackend(std::string path, LogFunction log)
    : path_(std::move(path)), log_(std::move(log)) {
  open();
  if (db_.isOpen() && !readOnly_) {
    try {
      prepare();
    } catch (const SqliteError& e) {
      say("Preferences store " + path_ + " unusable: " + e.what());
      db_.close();
    }
  }
  if (!db_.isOpen() && refusal_.empty()) refusal_ = "preferences store " + path_ + " is not open";
}

void SqlitePreferencesBackend::say(const std::string& line) const {
  if (log_) log_(line);
}

void SqlitePreferencesBackend::open() {
  const bool existed = SqliteConnection::exists(path_);
  const Identity good = lastGoodCopy();
  Rescue rescued;
  OpenedStore store = SqliteConnection::openStore(
      path_, prefsSchema, log_, [&](SqliteConnection& damaged) { rescue(damaged, rescued); });
  if (store.readOnly) {
    readOnly_ = true;
    refusal_ = "preferences store " + path_ +
               (store.db.isOpen() || store.damaged ? " cannot be written (" : " cannot be read (") +
               store.problem + ")";
    if (store.damaged) {
      sayRescue(rescued);
      held_ = rescued.rows;
    }
    db_ = std::move(store.db);
    return;
  }
  if (!store.db.isOpen()) return;
  db_ = std::move(store.db);

  if (store.damaged) {
    // Rows read from the damaged file, unless it was not this store at all, or older than the copy.
    const Identity& found = rescued.identity;
    bool notOurs = rescued.rows.empty() || (found.known && found.id != good.id);
    if (good.known && (notOurs || (found.known && found.commits < good.commits))) {
      restoreLastGoodCopy(good, "its damaged file held nothing newer");
    } else {
      sayRescue(rescued);
      Identity carried = found.known ? found : good;
      if (good.known && carried.commits < good.commits) carried.commits = good.commits;
      writeRows(rescued.rows, carried);
    }
  } else {
    const Identity mine = identityOf(db_);
    // A new file has nothing to compare: a player may well have deleted the store to start over.
    if (existed && good.known && (!mine.known || mine.id != good.id || mine.commits < good.commits)) {
      std::string why = !mine.known || mine.id != good.id
                            ? "it is not the store its last good copy was taken from (a journal of another "
                              "database?)"
                            : "it went back to commit " + std::to_string(mine.commits) + " from " +
                                  std::to_string(good.commits) + " (an older journal?)";
      db_.close();  // leaves the journal it found beside it, for the copy moved aside
      std::string moved = SqliteConnection::moveAside(path_);
      if (moved.empty()) {
        say("Preferences store " + path_ + ": " + why + ", but it could not be moved aside; not using it");
        return;
      }
      OpenedStore fresh = SqliteConnection::openStore(path_, prefsSchema, log_);
      if (!fresh.db.isOpen()) return;
      db_ = std::move(fresh.db);
      restoreLastGoodCopy(good, why + "; moved aside to " + moved);
    } else if (!mine.known) {
      writeRows({}, Identity{true, newStoreId(), 0});
    }
  }
  if (db_.isOpen()) db_.checkpointOnClose(true);
}

void SqlitePreferencesBackend::prepare() {
  upsert_ = SqliteStatement(db_,
                            "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)"
                            " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
  erase_ = SqliteStatement(db_, "DELETE FROM prefs WHERE key = ?1");
  count_ = SqliteStatement(db_, "UPDATE store_state SET commits = commits + 1");
}

void SqlitePreferencesBackend::upsert(const std::string& key, const PrefValue& v) {
  upsert_.bind(1, key).bind(2, std::string(kindName(v.kind)));
  switch (v.kind) {
    case PrefKind::Int:
      upsert_.bind(3, static_cast<std::int64_t>(v.i));
      break;
    case PrefKind::Float:
      upsert_.bind(3, static_cast<double>(v.f));
      break;
    case PrefKind::String:
      upsert_.bind(3, v.s);
      break;
  }
  upsert_.run();
}

void SqlitePreferencesBackend::rescue(SqliteConnection& damaged, Rescue& out) {
  // A scan stops at the first cell it cannot read; one from each end keeps what lies beyond it.
  for (const char* sql : {"SELECT key, kind, value FROM prefs ORDER BY key",
                          "SELECT key, kind, value FROM prefs ORDER BY key DESC"}) {
    try {
      SqliteStatement rows(damaged, sql);
      while (rows.step()) {
        std::string key = rows.columnText(0);
        PrefValue v;
        if (decodeRow(rows, v))
          out.rows[key] = std::move(v);
        else
          out.unreadable.insert(key);
      }
    } catch (const SqliteError&) {
      out.scanBroken = true;
    }
  }
  for (const auto& [key, v] : out.rows) out.unreadable.erase(key);
  try {
    // Index b-trees (a table without rowid) keep rows in their inner pages too: every cell is a row.
    SqliteStatement cells(damaged,
                          "SELECT sum(ncell), sum(pagetype = 'corrupted') FROM dbstat WHERE name = 'prefs'");
    if (cells.step() && cells.columnType(0) == SQLITE_INTEGER) {
      out.total = cells.columnInt(0);
      // A page that no longer parses counts no cells: the total is then only a floor.
      out.totalIsFloor = cells.columnInt(1) > 0;
    }
  } catch (const SqliteError&) {
    out.total = -1;
  }
  try {
    out.identity = identityOf(damaged);
  } catch (const SqliteError&) {
    out.identity = Identity{};
  }
}

SqlitePreferencesBackend::Identity SqlitePreferencesBackend::identityOf(SqliteConnection& db) {
  if (!hasTable(db, "store_state")) return {};
  SqliteStatement q(db, "SELECT id, commits FROM store_state LIMIT 1");
  if (!q.step() || q.columnType(0) != SQLITE_INTEGER || q.columnType(1) != SQLITE_INTEGER) return {};
  return Identity{true, q.columnInt(0), q.columnInt(1)};
}

SqlitePreferencesBackend::Identity SqlitePreferencesBackend::lastGoodCopy() {
  const std::string copy = lastGoodCopyPath();
  if (!SqliteConnection::exists(copy)) return {};
  try {
    SqliteConnection db = SqliteConnection::openFile(copy);
    SqliteStatement check(db, "PRAGMA integrity_check");
    if (!check.step() || check.columnText(0) != "ok")
      throw SqliteError(SQLITE_CORRUPT, "integrity check failed");
    check = SqliteStatement();
    return identityOf(db);
  } catch (const SqliteError& e) {
    say("Preferences: the last good copy " + copy + " is unusable (" + e.what() + "); it will be replaced");
    return {};
  }
}

void SqlitePreferencesBackend::sayRescue(const Rescue& r) const {
  const auto saved = static_cast<std::int64_t>(r.rows.size());
  if (saved == 0 && r.unreadable.empty() && r.total < 0) {
    say("Preferences: nothing could be read from the damaged store " + path_);
    return;
  }
  const auto unreadable = static_cast<std::int64_t>(r.unreadable.size());
  std::string lost;
  if (r.total >= 0 && !r.totalIsFloor)
    lost = std::to_string(std::max(r.total - saved, unreadable));
  else if (r.total >= 0)
    lost = "at least " + std::to_string(std::max<std::int64_t>({r.total - saved, unreadable, 1}));
  else
    lost = (r.scanBroken ? "at least " : "") + std::to_string(unreadable + (r.scanBroken ? 1 : 0));
  say("Preferences: " + std::to_string(saved) + " keys saved from the damaged store " + path_ + ", " + lost +
      " lost");
}

void SqlitePreferencesBackend::writeRows(const PrefMap& rows, const Identity& identity) {
  try {
    prepare();
    SqliteTransaction tx(db_);
    for (const auto& [key, v] : rows) upsert(key, v);
    db_.exec("DELETE FROM store_state");
    SqliteStatement put(db_, "INSERT INTO store_state (id, commits) VALUES (?1, ?2)");
    put.bind(1, identity.known ? identity.id : newStoreId()).bind(2, identity.commits).run();
    tx.commit();
  } catch (const SqliteError& e) {
    say("Preferences store " + path_ + ": the saved keys could not be written (" + e.what() +
        "); they are kept in memory");
    held_ = rows;
    db_.close();
  }
}

void SqlitePreferencesBackend::restoreLastGoodCopy(const Identity& good, const std::string& why) {
  try {
    SqliteConnection copy = SqliteConnection::openFile(lastGoodCopyPath());
    copy.copyTo(db_);
    SqliteStatement rows(db_, "SELECT count(*) FROM prefs");
    rows.step();
    say("Preferences store " + path_ + ": " + why + "; restored the last good copy (commit " +
        std::to_string(good.commits) + ", " + std::to_string(rows.columnInt(0)) + " keys)");
  } catch (const SqliteError& e) {
    say("Preferences store " + path_ + ": " + why + "; the last good copy could not be restored (" +
        e.what() + "), starting fresh");
  }
}

void SqlitePreferencesBackend::keepLastGoodCopy(std::function<std::string()> scene) {
  scene_ = std::move(scene);
  // At once, too: a store made or mended by this open must not be judged by an older copy.
  if (db_.isOpen() && !readOnly_) refreshLastGoodCopy();
}

void SqlitePreferencesBackend::refreshLastGoodCopy() {
  std::string now = scene_();
  if (copied_ && now == copiedScene_) return;
  copied_ = true;
  copiedScene_ = now;
  try {
    SqliteConnection copy = SqliteConnection::openFile(lastGoodCopyPath());
    db_.copyTo(copy);
    // The copy is read and replaced whole: a rollback journal keeps it a single file at rest.
    copy.exec("PRAGMA journal_mode = DELETE");
  } catch (const SqliteError& e) {
    if (copyFailures_.insert(e.what()).second)
      say("Preferences: the last good copy " + lastGoodCopyPath() + " could not be written: " + e.what());
    return;
  }
  copyFailures_.clear();
}

PrefMap SqlitePreferencesBackend::load() {
  if (!db_.isOpen()) return held_;
  PrefMap values;
  try {
    SqliteStatement rows(db_, "SELECT key, kind, value FROM prefs");
    while (rows.step()) {
      std::string key = rows.columnText(0);
      PrefValue v;
      if (!decodeRow(rows, v)) {
        say("Preferences key " + key + " holds a value that is not its kind " + rows.columnText(1) +
            "; skipped");
        continue;
      }
      values[key] = std::move(v);
    }
  } catch (const SqliteError& e) {
    say(std::string("Preferences store read failed: ") + e.what());
  }
  return values;
}

void SqlitePreferencesBackend::failed(const std::string& what) {
  ++failedCommits_;
  if (failures_.insert(what).second) say("Preferences commit failed, kept in memory: " + what);
}

void SqlitePreferencesBackend::commit(const PrefMap& changes, const std::map<std::string, bool>& removed) {
  if (readOnly_ || !db_.isOpen()) {
    ++failedCommits_;
    throw SqliteError(readOnly_ ? SQLITE_READONLY : SQLITE_CANTOPEN, refusal_);
  }
  try {
    // IMMEDIATE takes the write lock up front, so a busy store fails before anything is written.
    SqliteTransaction tx(db_);
    for (const auto& [key, gone] : removed) {
      if (gone) erase_.bind(1, key).run();
    }
    for (const auto& [key, v] : changes) upsert(key, v);
    count_.run();
    tx.commit();
  } catch (const SqliteError& e) {
    failed(e.what());
    throw;
  }
  if (failedCommits_ > 0) {
    say("Preferences committed again after " + std::to_string(failedCommits_) + " failed commits");
    failedCommits_ = 0;
    failures_.clear();
  }
  if (scene_) refreshLastGoodCopy();
}

}  // namespace platform
