#include "Storage.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Collector.h"
#include "Engines.h"
#include "Json.h"
#include "Rollups.h"

namespace service {
namespace {

constexpr int kSchemaVersion = 6;

int storedVersion(Sql& sql) {
  const auto rows = sql.query("SELECT MAX(version) FROM schema_version");
  return rows.empty() || !rows[0][0] ? 0 : std::stoi(*rows[0][0]);
}

// Version 1: the tree, one row a leaf, and the events as received.
void createTables(Sql& sql, bool postgres) {
  if (postgres) {
    sql.run("CREATE TABLE IF NOT EXISTS tree (key TEXT COLLATE \"C\" PRIMARY KEY, value TEXT NOT NULL)");
    sql.run(
        "CREATE TABLE IF NOT EXISTS events (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
        "received TEXT COLLATE \"C\" NOT NULL, body TEXT NOT NULL)");
  } else {
    sql.run("CREATE TABLE IF NOT EXISTS tree (key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID");
    sql.run(
        "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "received TEXT NOT NULL, body TEXT NOT NULL)");
  }
}

// Version 2: who sent each event and what it counts, in columns of their own,
// so the dashboard's sums are the database's work; older rows are filled in.
void addEventFacts(Sql& sql, bool postgres) {
  const std::string collate = postgres ? " COLLATE \"C\"" : "";
  sql.run("ALTER TABLE events ADD COLUMN player TEXT" + collate);
  sql.run("ALTER TABLE events ADD COLUMN param TEXT" + collate);
  sql.run("ALTER TABLE events ADD COLUMN amount BIGINT");
  sql.run("ALTER TABLE events ADD COLUMN label TEXT");
  for (const auto& row : sql.query("SELECT id, body FROM events")) {
    const EventFacts facts = eventFacts(parseStoredOrNull(row[1].value_or("")));
    sql.run(
        "UPDATE events SET player = $2, param = $3, amount = CAST($4 AS BIGINT), label = $5 WHERE id = "
        "CAST($1 AS BIGINT)",
        {row[0], facts.player, facts.param, facts.amount, facts.label});
  }
  sql.run("CREATE INDEX events_by_param ON events (param, player)");
  sql.run("CREATE INDEX events_by_received ON events (received)");
}

// Version 3: the ids of the batches taken (a batch sent again is stored once) and the daily
// rollups, filled from the events already stored.
void addBatchesAndRollups(Sql& sql, bool postgres) {
  const std::string text = postgres ? "TEXT COLLATE \"C\"" : "TEXT";
  sql.run("CREATE TABLE batches (id " + text + " PRIMARY KEY, received " + text +
          " NOT NULL, events BIGINT NOT NULL)");
  sql.run("CREATE INDEX batches_by_received ON batches (received)");
  createRollupTables(sql, postgres);
  std::string received;
  std::vector<nlohmann::json> batch;
  for (const auto& row : sql.query("SELECT received, body FROM events ORDER BY id")) {
    if (row[0].value_or("") != received && !batch.empty()) {
      addToRollups(sql, received, batch);
      batch.clear();
    }
    received = row[0].value_or("");
    batch.push_back(parseStoredOrNull(row[1].value_or("")));
  }
  if (!batch.empty()) addToRollups(sql, received, batch);
}

// Version 4, PostgreSQL only: the event table partitioned by the day received, so that a day past
// the retention is dropped whole. Rows keep their ids; days without a partition of their own
// (made ahead by the retention keeper) go to the default one.
void partitionEvents(Sql& sql) {
  sql.run("ALTER TABLE events RENAME TO events_unpartitioned");
  sql.run("ALTER INDEX events_by_param RENAME TO events_unpartitioned_by_param");
  sql.run("ALTER INDEX events_by_received RENAME TO events_unpartitioned_by_received");
  sql.run("CREATE SEQUENCE events_id AS BIGINT");
  sql.run(
      "CREATE TABLE events (id BIGINT NOT NULL DEFAULT nextval('events_id'), received TEXT COLLATE \"C\" NOT "
      "NULL, "
      "body TEXT NOT NULL, player TEXT COLLATE \"C\", param TEXT COLLATE \"C\", amount BIGINT, label TEXT, "
      "PRIMARY KEY (received, id)) PARTITION BY RANGE (received)");
  sql.run("ALTER SEQUENCE events_id OWNED BY events.id");
  sql.run("CREATE TABLE events_default PARTITION OF events DEFAULT");
  sql.run("CREATE INDEX events_by_id ON events (id)");
  sql.run("CREATE INDEX events_by_param ON events (param, player)");
  for (const auto& row : sql.query("SELECT DISTINCT substr(received, 1, 10) FROM events_unpartitioned")) {
    const std::string day = row[0].value_or("");
    const auto number = dayOf(day);
    if (!number || isoDay(*number) != day) continue;  // an odd stamp stays in the default partition
    std::string name = "events_p" + day;
    std::erase(name, '-');
    sql.run("CREATE TABLE " + name + " PARTITION OF events FOR VALUES FROM ('" + day + "') TO ('" +
            isoDay(*number + 1) + "')");
  }
  sql.run(
      "INSERT INTO events (id, received, body, player, param, amount, label) SELECT id, received, body, "
      "player, "
      "param, amount, label FROM events_unpartitioned");
  sql.run("SELECT setval('events_id', COALESCE((SELECT MAX(id) FROM events_unpartitioned), 0) + 1, false)");
  sql.run("DROP TABLE events_unpartitioned");
}

// Version 5: the credentials games got at sign-up, kept as hashes, each bound
// to one player at its first write.
void addInstalls(Sql& sql, bool postgres) {
  const std::string collate = postgres ? " COLLATE \"C\"" : "";
  sql.run("CREATE TABLE installs (credential TEXT" + collate + " PRIMARY KEY, player TEXT" + collate +
          " UNIQUE, created TEXT NOT NULL)");
}

// Version 6: the players by last day and stage alone, counted from the fuller table, and the
// weekly and monthly actives of every day, from who came on which day.
void addDayTables(Sql& sql, bool postgres) {
  createDayTables(sql, postgres);
  countDayStages(sql, postgres);
  countActives(sql, postgres);
}

}  // namespace

void migrateSchema(Storage& storage, bool postgres) {
  storage.write(
      [](Sql& sql) { sql.run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"); });
  for (int step = 1; step <= kSchemaVersion; ++step) {
    storage.write([&](Sql& sql) {
      const int have = storedVersion(sql);
      if (have > kSchemaVersion)
        throw DatabaseError("the database's schema (version " + std::to_string(have) +
                            ") is newer than this service knows (" + std::to_string(kSchemaVersion) + ")");
      if (have >= step) return;
      if (step == 1) createTables(sql, postgres);
      if (step == 2) addEventFacts(sql, postgres);
      if (step == 3) addBatchesAndRollups(sql, postgres);
      if (step == 4 && postgres) partitionEvents(sql);
      if (step == 5) addInstalls(sql, postgres);
      if (step == 6) addDayTables(sql, postgres);
      sql.run("DELETE FROM schema_version");
      sql.run("INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(step)});
    });
  }
}

namespace {

// libpq's keyword form: "host=db.example dbname=vantry user=vantry"; the first keyword decides.
bool isKeywordString(const std::string& where) {
  static const char* const kKeywords[] = {"host",
                                          "hostaddr",
                                          "port",
                                          "dbname",
                                          "user",
                                          "password",
                                          "passfile",
                                          "service",
                                          "sslmode",
                                          "options",
                                          "application_name",
                                          "connect_timeout",
                                          "target_session_attrs"};
  size_t at = where.find_first_not_of(" \t");
  if (at == std::string::npos) return false;
  const size_t end = where.find_first_of(" \t=", at);
  if (end == std::string::npos) return false;
  const std::string key = where.substr(at, end - at);
  const size_t eq = where.find_first_not_of(" \t", end);
  if (eq == std::string::npos || where[eq] != '=') return false;
  for (const char* k : kKeywords) {
    if (key == k) return true;
  }
  return false;
}

// Where a keyword's value that starts at `v` ends: past its closing quote, or at the next blank.
size_t valueEnd(const std::string& text, size_t v) {
  if (text[v] != '\'') {
    const size_t blank = text.find_first_of(" \t", v);
    return blank == std::string::npos ? text.size() : blank;
  }
  size_t end = v + 1;
  while (end < text.size() && text[end] != '\'') end += text[end] == '\\' ? 2 : 1;
  return std::min(end + 1, text.size());
}

// Masks each value of `password` in a keyword string (plain or single-quoted).
std::string maskedKeywords(std::string text) {
  for (size_t p = text.find("password"); p != std::string::npos; p = text.find("password", p + 1)) {
    if (p > 0 && text[p - 1] != ' ' && text[p - 1] != '\t') continue;
    size_t v = text.find_first_not_of(" \t", p + 8);
    if (v == std::string::npos || text[v] != '=') continue;
    v = text.find_first_not_of(" \t", v + 1);
    if (v == std::string::npos) break;
    text.replace(v, valueEnd(text, v) - v, "***");
  }
  return text;
}

}  // namespace

bool isPostgresUrl(const std::string& where) {
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0 || isKeywordString(where);
}

std::string maskedLocation(const std::string& where) {
  if (isKeywordString(where)) return maskedKeywords(where);
  if (!isPostgresUrl(where)) return where;
  std::string out = where;
  // userinfo: scheme://user:password@host
  const size_t start = out.find("://") + 3;
  const size_t at = out.find('@', start);
  const size_t slash = out.find('/', start);
  if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
    const size_t colon = out.find(':', start);
    if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
  }
  // ...?password=secret&...
  for (size_t p = out.find("password=", start); p != std::string::npos; p = out.find("password=", p + 1)) {
    if (p > 0 && out[p - 1] != '?' && out[p - 1] != '&') continue;
    const size_t value = p + 9;
    const size_t end = out.find('&', value);
    out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
  }
  return out;
}

std::unique_ptr<Storage> openStorage(const std::string& where, const StorageSettings& settings) {
  if (isPostgresUrl(where)) return openPostgres(where, settings);
  const size_t scheme = where.find("://");
  if (scheme != std::string::npos && where.find('/') > scheme)
    throw DatabaseError("unsupported database URL \"" + where.substr(0, scheme) +
                        "://...\": give a SQLite file path or a postgresql:// URL");
  return openSqlite(where);
}

std::unique_ptr<Storage> openReadOnly(const std::string& where, const StorageSettings& settings) {
  if (!isPostgresUrl(where))
    throw DatabaseError("\"" + maskedLocation(where) +
                        "\" is not a PostgreSQL database: only one is read apart");
  return openPostgres(where, settings, true);
}

}  // namespace service

namespace service {

StorageCounters& storageCounters() {
  static StorageCounters counters;
  return counters;
}

void reportStorageError(const std::string& what) {
  ++storageCounters().errors;
  struct Seen {
    uint64_t count = 0;
    std::time_t lastLine = 0;
  };
  static std::mutex lock;
  static std::map<std::string, Seen> seen;
  constexpr size_t kDistinct = 256;  // past this many texts, new ones are only counted
  constexpr std::time_t kEvery = 60;
  const std::time_t now = std::time(nullptr);
  std::lock_guard guard(lock);
  auto it = seen.find(what);
  if (it == seen.end()) {
    if (seen.size() >= kDistinct) return;
    seen.emplace(what, Seen{1, now});
    std::fprintf(stderr, "storage error: %s\n", what.c_str());
    return;
  }
  ++it->second.count;
  if (now - it->second.lastLine >= kEvery) {
    it->second.lastLine = now;
    std::fprintf(stderr, "storage error (seen %llu times so far): %s\n",
                 static_cast<unsigned long long>(it->second.count), what.c_str());
  }
}

}  // namespace service
