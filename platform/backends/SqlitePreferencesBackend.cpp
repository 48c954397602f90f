#include "platform/backends/SqlitePreferencesBackend.h"

#include <sqlite3.h>

#include <limits>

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

SqliteConnection::Schema prefsSchema(SqliteConnection& db) {
  SqliteStatement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
  bool any = false, ours = false;
  while (tables.step()) {
    any = true;
    if (tables.columnText(0) == "prefs") ours = true;
  }
  if (!any) {
    db.exec(
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
        " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')), value) WITHOUT ROWID");
    return SqliteConnection::Schema::Ours;
  }
  if (!ours) return SqliteConnection::Schema::Foreign;
  SqliteStatement columns(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
  std::string names;
  while (columns.step()) names += columns.columnText(0) + ",";
  return names == "key,kind,value," ? SqliteConnection::Schema::Ours : SqliteConnection::Schema::Foreign;
}

}  // namespace

SqlitePreferencesBackend::SqlitePreferencesBackend(std::string path, LogFunction log)
    : path_(std::move(path)), log_(std::move(log)) {
  db_ = SqliteConnection::openStore(path_, prefsSchema, log_);
  if (!db_.isOpen()) return;
  try {
    upsert_ =
        SqliteStatement(db_,
                        "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)"
                        " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    erase_ = SqliteStatement(db_, "DELETE FROM prefs WHERE key = ?1");
  } catch (const SqliteError& e) {
    say("Preferences store " + path_ + " unusable: " + e.what());
    db_.close();
  }
}

void SqlitePreferencesBackend::say(const std::string& line) const {
  if (log_) log_(line);
}

PrefMap SqlitePreferencesBackend::load() {
  PrefMap values;
  if (!db_.isOpen()) return values;
  try {
    SqliteStatement rows(db_, "SELECT key, kind, value FROM prefs");
    while (rows.step()) {
      std::string key = rows.columnText(0), kind = rows.columnText(1);
      int type = rows.columnType(2);
      PrefValue v;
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
        say("Preferences key " + key + " holds a value that is not its kind " + kind + "; skipped");
        continue;
      }
      values[key] = std::move(v);
    }
  } catch (const SqliteError& e) {
    say(std::string("Preferences store read failed: ") + e.what());
  }
  return values;
}

void SqlitePreferencesBackend::commit(const PrefMap& changes, const std::map<std::string, bool>& removed) {
  if (!db_.isOpen()) throw SqliteError(SQLITE_CANTOPEN, "preferences store " + path_ + " is not open");
  // IMMEDIATE takes the write lock up front, so a busy store fails before anything is written.
  db_.exec("BEGIN IMMEDIATE");
  try {
    for (const auto& [key, gone] : removed) {
      if (gone) erase_.bind(1, key).run();
    }
    for (const auto& [key, v] : changes) {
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
    db_.exec("COMMIT");
  } catch (const SqliteError& e) {
    try {
      db_.exec("ROLLBACK");
    } catch (const SqliteError&) {
      // SQLite may already have rolled back on its own (a full disk, for one).
    }
    say(std::string("Preferences commit failed, kept in memory: ") + e.what());
    throw;
  }
}

}  // namespace platform
