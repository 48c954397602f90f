/*
 * Keeps running counts of players by day, stage, version and country, so that totals need not be
 * worked out from raw events. addToRollups gathers a batch by player, compares each report with
 * the player's stored row and writes the differences; noteCountry does the same for a changed
 * country. Both lock the player before reading the row, since a difference is right only against
 * the row it was taken from. With concurrent writers the differences are appended to delta tables,
 * which foldDeltas later merges. The recount functions rebuild the standing and active counts from
 * players and player_days.
 */
#include "Rollups.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <tuple>

#include "Json.h"
#include "TreeStore.h"

namespace service {
namespace {

using nlohmann::json;

// Null, text without a leading number and a number out of range all count as 0, so one odd value
// does not stop a fold or a recount.
long long toNumber(const SqlValue& v) {
  if (!v) return 0;
  try {
    return std::stoll(*v);
  } catch (const std::exception&) {
    return 0;
  }
}

// Needs the 19 characters up to the seconds and ignores what follows them, such as a fraction or
// the zone; the time is taken as UTC.
std::optional<long long> epochSeconds(const std::string& received) {
  std::tm parts{};
  if (received.size() < 19 || !strptime(received.c_str(), "%Y-%m-%dT%H:%M:%S", &parts)) return std::nullopt;
  return static_cast<long long>(timegm(&parts));
}

std::string isoTime(long long seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  // Four digits of year whatever the year (strftime's %Y gives "1" for the year 1): the days are
  // compared as text, and the page's date fields read only this form.
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

// A whole number as the game sent it; one past the 64-bit range counts as the largest.
std::optional<long long> wholeNumber(const json& v) {
  // Tested first because is_number_integer is true for unsigned values as well, and a large one
  // would turn negative when read as signed. Fractions and non-numbers give none.
  if (v.is_number_unsigned()) {
    const auto u = v.get<unsigned long long>();
    return u > static_cast<unsigned long long>(kMaxCount) ? kMaxCount : static_cast<long long>(u);
  }
  if (v.is_number_integer()) return v.get<long long>();
  return std::nullopt;
}

// Counts only ever grow here: a sum stops at the largest number rather than wrapping.
std::string grows(const char* table, const char* column) {
  const std::string old = std::string(table) + "." + column, add = std::string("excluded.") + column;
  // The limit is compared with the addend already taken off, so the test itself cannot overflow:
  // ten below the limit, adding 15 stops at the limit. A change of zero or less takes the plain
  // sum.
  return std::string(column) + " = CASE WHEN " + add + " > 0 AND " + old + " > " + std::to_string(kMaxCount) +
         " - " + add + " THEN " + std::to_string(kMaxCount) + " ELSE " + old + " + " + add + " END";
}

struct DailyAdd {
  long long newPlayers = 0, active = 0, sessions = 0, seconds = 0, videos = 0, d1 = 0, d7 = 0, d30 = 0,
            events = 0;
};

// Where writers run side by side (PostgreSQL) a count is not updated in place, which would make
// every request of the day wait for the same row: the change is appended to <table>_delta, and
// foldDeltas() adds them up into the table a moment later, alone. Reads add both.
const std::string& deltaInsert(const std::string& upsert) {
  // The returned reference outlives the lock: a std::map does not move its entries, and an entry
  // is not changed once filled. The map keeps one entry for each distinct text, so values belong
  // in parameters, not in the statement.
  static std::mutex mutex;
  static std::map<std::string, std::string> made;
  std::lock_guard guard(mutex);
  auto& out = made[upsert];
  if (out.empty()) {
    // Relies on the shape of the statement: everything from " ON CONFLICT" is cut, and the first "
    // (" follows the table name, so "INSERT INTO actives (day, ..." becomes "INSERT INTO
    // actives_delta (day, ...". The parameters stay as they were.
    out = upsert.substr(0, upsert.find(" ON CONFLICT"));
    const size_t table = out.find(" (");
    out.insert(table, "_delta");
  }
  return out;
}

void addDaily(Sql& sql, unsigned shard, const std::string& day, const std::string& version,
              const std::string& country, const DailyAdd& a) {
  // Built once, on the first call. The parameters below follow the order of its column list, so a
  // new column has to be added in both places and to the array that makes the updates.
  static const std::string statement = [] {
    std::string s =
        "INSERT INTO daily (day, version, country, shard, new_players, active, sessions, seconds, videos, "
        "d1, "
        "d7, d30, events) VALUES ($1, $2, $3, CAST($4 AS INTEGER), CAST($5 AS BIGINT), CAST($6 AS BIGINT), "
        "CAST($7 AS BIGINT), CAST($8 AS BIGINT), CAST($9 AS BIGINT), CAST($10 AS BIGINT), CAST($11 AS "
        "BIGINT), "
        "CAST($12 AS BIGINT), CAST($13 AS BIGINT)) ON CONFLICT (day, version, country, shard) DO UPDATE SET ";
    const char* columns[] = {"new_players", "active", "sessions", "seconds", "videos",
                             "d1",          "d7",     "d30",      "events"};
    for (size_t i = 0; i < std::size(columns); ++i) s += (i ? ", " : "") + grows("daily", columns[i]);
    return s;
  }();
  auto n = [](long long v) { return SqlValue(std::to_string(v)); };
  const std::string& text = sql.concurrentWriters() ? deltaInsert(statement) : statement;
  sql.run(text, {day, version, country, n(shard), n(a.newPlayers), n(a.active), n(a.sessions), n(a.seconds),
                 n(a.videos), n(a.d1), n(a.d7), n(a.d30), n(a.events)});
}

// What a player is counted under in the standing tables. Two equal values mean that no count has
// to move.
struct Standing {
  std::string lastDay;
  long long stage = 0;
  std::string version, country;
  bool operator==(const Standing&) const = default;
};

// One player moves from one row of a counting table to another (`from` none: a new player): -1 and
// +1 in one statement, the row left behind removed once empty where `dropEmpty` (a table whose
// keys are few may keep its empty rows, a statement less a move).
void moveCount(Sql& sql, const char* table, const std::vector<const char*>& key,
               const std::optional<SqlParams>& from, const SqlParams& to, bool dropEmpty = true) {
  // Besides saving the work, this keeps the two rows of the statement apart: PostgreSQL refuses an
  // upsert that touches the same row twice.
  if (from && *from == to) return;
  std::string columns, match, rows;
  SqlParams params;
  // Adds one row of VALUES and its parameters in step, the key columns in their order and then the
  // change. A move from stage 4 to 5 on the same day yields two rows, stage 4 with -1 and stage 5
  // with +1.
  auto row = [&](const SqlParams& at, const char* change) {
    rows += rows.empty() ? "(" : ", (";
    for (size_t i = 0; i < key.size(); ++i) {
      params.push_back(at[i]);
      const std::string p = "$" + std::to_string(params.size());
      const bool whole = std::string(key[i]) == "stage" || std::string(key[i]) == "shard";
      rows += (whole ? "CAST(" + p + " AS BIGINT)" : p) + ", ";
    }
    params.emplace_back(change);
    rows += "CAST($" + std::to_string(params.size()) + " AS BIGINT))";
  };
  // Here the numbering starts again at $1, because the DELETE below is given the old key alone as
  // its parameters.
  for (size_t i = 0; i < key.size(); ++i) {
    const bool whole = std::string(key[i]) == "stage" || std::string(key[i]) == "shard";
    const std::string at = "$" + std::to_string(i + 1);
    columns += (i ? ", " : "") + std::string(key[i]);
    match += (i ? " AND " : "") + std::string(key[i]) + " = " + (whole ? "CAST(" + at + " AS BIGINT)" : at);
  }
  if (from) row(*from, "-1");
  row(to, "1");
  const std::string add = "INSERT INTO " + std::string(table) + " (" + columns + ", players) VALUES " + rows +
                          " ON CONFLICT (" + columns + ") DO UPDATE SET players = " + table +
                          ".players + excluded.players";
  const bool deltas = sql.concurrentWriters();
  sql.run(deltas ? deltaInsert(add) : add, params);
  // In delta mode the table has not changed yet, so there is nothing to clear here; foldDeltas
  // removes the emptied rows after merging.
  if (from && !deltas && dropEmpty)
    sql.run("DELETE FROM " + std::string(table) + " WHERE " + match + " AND players <= 0", *from);
}

// Players by last day (for who stopped), by last day and stage alone (the same, small, for the
// page without filters) and by stage alone (small, for everything else).
void moveStanding(Sql& sql, unsigned shard, const std::optional<Standing>& from, const Standing& to) {
  if (from && *from == to) return;
  const std::string n = std::to_string(shard);
  // Each of these three lists its values in the order of the key columns named in the matching
  // moveCount call below. When a player changes only version, the day and stage key stays equal
  // and that call writes nothing.
  auto full = [&](const Standing& s) {
    return SqlParams{s.lastDay, std::to_string(s.stage), s.version, s.country, n};
  };
  auto daily = [&](const Standing& s) { return SqlParams{s.lastDay, std::to_string(s.stage), n}; };
  auto brief = [&](const Standing& s) { return SqlParams{std::to_string(s.stage), s.version, s.country, n}; };
  moveCount(sql, "standing", {"last_day", "stage", "version", "country", "shard"},
            from ? std::optional(full(*from)) : std::nullopt, full(to));
  moveCount(sql, "day_stages", {"last_day", "stage", "shard"},
            from ? std::optional(daily(*from)) : std::nullopt, daily(to), false);
  moveCount(sql, "stage_counts", {"stage", "version", "country", "shard"},
            from ? std::optional(brief(*from)) : std::nullopt, brief(to));
}

// The country a tree leaf holds, if it holds one.
std::string countryIn(const SqlValue& stored) {
  // An absent leaf, and one that holds something other than a string, both come out as "", which
  // callers take as no known country.
  if (!stored) return "";
  const json value = parseStoredOrNull(*stored);
  return value.is_string() ? value.get<std::string>() : "";
}

std::string treeCountry(Sql& sql, const std::string& player) {
  const auto rows = sql.query("SELECT value FROM tree WHERE key = $1",
                              {TreeStore::storedKey({"users", player, "Location", "country"})});
  return countryIn(rows.empty() ? std::nullopt : rows[0][0]);
}

// The windows of 7 and of 30 days that a player's day `day` newly counts in, after the player's
// previous day `previous` (none: a new player): those ending from max(day, previous + N) to
// day + N - 1, kept as +1 where they begin and -1 the day after they end.
using ActiveChanges = std::map<long long, std::pair<long long, long long>>;  // day -> week, month
// Summing the changes up to a day gives that day's count. A new player on day 100 gives the week
// +1 at 100 and -1 at 107. Coming back on 103 adds +1 at 107 and -1 at 110, so the player counts
// without a break from 100 to 109 and is not counted twice.
void noteActiveDay(ActiveChanges& changes, long long day, std::optional<long long> previous,
                   long long players = 1) {
  for (const long long n : {kWeekDays, kMonthDays}) {
    const long long begin = previous ? std::max(day, *previous + n) : day, end = day + n;
    // The same day given again adds nothing: with day and previous both 103, the week would begin
    // and end at 110.
    if (begin >= end) continue;
    auto at = [&](long long d) -> long long& {
      auto& both = changes[d];
      return n == kWeekDays ? both.first : both.second;
    };
    // Added to what is there, as one player's window may end on the day the next begins; -1 and +1
    // then cancel out, and addActives leaves out a day whose changes are both zero.
    at(begin) = saturatingAdd(at(begin), players);
    at(end) = saturatingAdd(at(end), -players);
  }
}

// A player's version and country, under which their share of split_actives is kept.
struct Kind {
  std::string version, country;
  bool operator==(const Kind&) const = default;
};

// Adds `changes` (times `sign`) to actives, or with `kind` to split_actives, a few days a
// statement (so that there are only a few statement texts to keep prepared).
void addActives(Sql& sql, const ActiveChanges& changes, const std::optional<Kind>& kind, long long sign = 1) {
  constexpr size_t kDaysAStatement = 4;
  const std::string table = kind ? "split_actives" : "actives";
  const std::string key = kind ? "day, version, country, shard" : "day, shard";
  std::vector<std::pair<long long, std::pair<long long, long long>>> rows;
  for (const auto& change : changes)
    if (change.second.first != 0 || change.second.second != 0) rows.push_back(change);
  // Ten changed days go as 4, 4 and 2 rows, so for each table there are at most four different
  // texts.
  for (size_t done = 0; done < rows.size(); done += kDaysAStatement) {
    std::string values;
    SqlParams params;
    for (size_t i = done; i < std::min(rows.size(), done + kDaysAStatement); ++i) {
      // Stores the value and returns its number in one step, so the two match even where the
      // compiler evaluates the parts of a concatenation in another order.
      auto p = [&](SqlValue v) {
        params.push_back(std::move(v));
        return "$" + std::to_string(params.size());
      };
      values += std::string(values.empty() ? "(" : ", (") + p(isoDay(rows[i].first)) + ", ";
      if (kind) values += p(kind->version) + ", " + p(kind->country) + ", ";
      // The leading 0 is the shard, written into the text. A negative week or month is a normal
      // value here: it marks players who drop out of the window on that day.
      values += "0, CAST(" + p(std::to_string(sign * rows[i].second.first)) + " AS BIGINT), CAST(" +
                p(std::to_string(sign * rows[i].second.second)) + " AS BIGINT))";
    }
    const std::string statement = "INSERT INTO " + table + " (" + key + ", week, month) VALUES " + values +
                                  " ON CONFLICT (" + key + ") DO UPDATE SET week = " + table +
                                  ".week + excluded.week, month = " + table + ".month + excluded.month";
    sql.run(sql.concurrentWriters() ? deltaInsert(statement) : statement, params);
  }
}

// A player's first event of `day`, after `previous` (none: a new player), as `kind`.
void addActiveDay(Sql& sql, const std::string& day, const std::optional<std::string>& previous,
                  const Kind& kind) {
  const auto number = dayOf(day);
  if (!number) return;
  ActiveChanges changes;
  noteActiveDay(changes, *number, previous ? dayOf(*previous) : std::nullopt);
  // The same changes go to the totals and to the player's kind, which keeps the shares of all
  // kinds adding up to the totals.
  addActives(sql, changes, std::nullopt);
  addActives(sql, changes, kind);
}

// A player's version or country changed: their whole share of split_actives, counted again from
// their own days, moves from the old kind to the new (the totals in actives stay as they are).
void moveActives(Sql& sql, const std::string& player, const Kind& from, const Kind& to) {
  // Checked first because the rest reads every day the player has been active.
  if (from == to) return;
  ActiveChanges changes;
  std::optional<long long> previous;
  // The order matters, since each day is measured against the one before it. Days 100 and 101 give
  // the week +1 at 100, nothing at 107 and -1 at 108, so an unbroken run of days leaves few rows
  // to write.
  for (const auto& row : sql.query("SELECT day FROM player_days WHERE player = $1 ORDER BY day", {player})) {
    const auto day = dayOf(row[0].value_or(""));
    if (!day) continue;
    noteActiveDay(changes, *day, previous);
    previous = day;
  }
  // Takes back exactly what the next call adds under the new kind, so the sum over kinds does not
  // change.
  addActives(sql, changes, from, -1);
  addActives(sql, changes, to);
}

// One player's events of a batch in short: the highest stage and video total, the last version
// given and the number of events. A missing stage or total means that none was reported.
struct Reported {
  std::optional<long long> stage, videos;
  std::string version;
  long long events = 0;
};

// addToRollups and noteCountry must use this same name, or two writers could read the same old row
// and both move the player away from it.
void lockPlayer(Sql& sql, const std::string& player) {
  sql.lockNodes(std::string("\x01") + "rollup/" + player, {});
}

}  // namespace

// The same day number as dayOf, worked out inside the database. The column must hold YYYY-MM-DD
// from its first character, because the parts are cut out by position.
std::string dayNumberSql(const std::string& column) {
  auto part = [&](int from, int length) {
    return "CAST(substr(" + column + ", " + std::to_string(from) + ", " + std::to_string(length) +
           ") AS INTEGER)";
  };
  // Days from the civil date, the year counted from March so that a leap day ends it.
  const std::string month = part(6, 2);
  const std::string year = "(" + part(1, 4) + " - CASE WHEN " + month + " <= 2 THEN 1 ELSE 0 END)";
  // Relies on integer division. For 1970-01-01 the year counts as 1969: 718685 + 492 - 19 + 4 is
  // 719162, the month adds 306 and the day 1, and taking off 719469 leaves 0.
  return "(365 * " + year + " + " + year + " / 4 - " + year + " / 100 + " + year + " / 400 + (153 * ((" +
         month + " + 9) % 12) + 2) / 5 + " + part(9, 2) + " - 719469)";
}

long long saturatingAdd(long long a, long long b) {
  long long out = 0;
  // A sum can overflow only when both numbers have the same sign, so the sign of b tells which end
  // was passed.
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMaxCount : -kMaxCount - 1;
  return out;
}

// Accepts a day or a whole timestamp, of which the first ten characters count. Callers must expect
// none for text that does not read as a date.
std::optional<long long> dayOf(const std::string& day) {
  const auto t = epochSeconds(day.substr(0, 10) + "T00:00:00Z");
  // The length has to be tested as well: 2024-3-05 with the time added reaches 19 characters and
  // would be read as a date.
  if (!t || day.size() < 10) return std::nullopt;
  return *t / 86400;
}

// The inverse of dayOf: 0 gives 1970-01-01. The fixed width lets callers compare days as text.
std::string isoDay(long long day) { return isoTime(day * 86400).substr(0, 10); }

// Meant for a database without these tables, as CREATE TABLE fails on one that exists.
// createDayTables, called at the end, can be run again on its own.
void createRollupTables(Sql& sql, bool postgres) {
  // The "C" collation compares bytes, so days and times sort in SQL as they do in this code,
  // whatever the database's locale.
  const std::string text = postgres ? "TEXT COLLATE \"C\"" : "TEXT";
  const std::string rowid = postgres ? "" : " WITHOUT ROWID";
  // A player has three versions and countries here: the current ones, those of the first day,
  // which later returns are credited to, and those under which the current day's counts are kept.
  sql.run("CREATE TABLE players (player " + text + " PRIMARY KEY, first_day " + text +
          " NOT NULL, last_day " + text + " NOT NULL, last_seen " + text +
          " NOT NULL, stage BIGINT NOT NULL, videos BIGINT NOT NULL, version " + text +
          " NOT NULL, country " + text + " NOT NULL, first_version " + text + " NOT NULL, first_country " +
          text + " NOT NULL, day_version " + text + " NOT NULL, day_country " + text + " NOT NULL)" + rowid);
  sql.run("CREATE INDEX players_by_last_seen ON players (last_seen)");
  // The active players of the last 7 and 30 days, counted from the index alone, filtered or not.
  sql.run("CREATE INDEX players_by_last_day ON players (last_day, last_seen)");
  sql.run("CREATE INDEX players_by_version ON players (version, last_day, last_seen)");
  sql.run("CREATE INDEX players_by_country ON players (country, last_day, last_seen)");
  sql.run("CREATE TABLE player_days (day " + text + " NOT NULL, player " + text +
          " NOT NULL, PRIMARY KEY (day, player))" + rowid);
  sql.run(
      "CREATE TABLE daily (day " + text + " NOT NULL, version " + text + " NOT NULL, country " + text +
      " NOT NULL, new_players BIGINT NOT NULL, active BIGINT NOT NULL, sessions BIGINT NOT NULL, seconds "
      "BIGINT NOT NULL, videos BIGINT NOT NULL, d1 BIGINT NOT NULL, d7 BIGINT NOT NULL, d30 BIGINT NOT NULL, "
      "events BIGINT NOT NULL, shard INTEGER NOT NULL, PRIMARY KEY (day, version, country, shard))" +
      rowid);
  sql.run("CREATE TABLE standing (last_day " + text + " NOT NULL, stage BIGINT NOT NULL, version " + text +
          " NOT NULL, country " + text +
          " NOT NULL, players BIGINT NOT NULL, shard INTEGER NOT NULL, PRIMARY KEY (last_day, stage, "
          "version, country, shard))" +
          rowid);
  sql.run("CREATE TABLE stage_counts (stage BIGINT NOT NULL, version " + text + " NOT NULL, country " + text +
          " NOT NULL, shard INTEGER NOT NULL, players BIGINT NOT NULL, PRIMARY KEY (stage, version, country, "
          "shard))" +
          rowid);
  // LIKE copies the columns but not the primary key, so a delta table can hold many rows with the
  // same key.
  if (postgres) {
    // The same columns, appended to and folded in (deltaInsert above).
    sql.run("CREATE TABLE daily_delta (LIKE daily)");
    sql.run("CREATE TABLE standing_delta (LIKE standing)");
    sql.run("CREATE TABLE stage_counts_delta (LIKE stage_counts)");
  }
  createDayTables(sql, postgres);
}

void createDayTables(Sql& sql, bool postgres) {
  const std::string text = postgres ? "TEXT COLLATE \"C\"" : "TEXT";
  const std::string rowid = postgres ? "" : " WITHOUT ROWID";
  sql.run("CREATE TABLE IF NOT EXISTS day_stages (last_day " + text +
          " NOT NULL, stage BIGINT NOT NULL, shard INTEGER NOT NULL, players BIGINT NOT NULL, PRIMARY KEY "
          "(last_day, stage, shard))" +
          rowid);
  sql.run("CREATE TABLE IF NOT EXISTS actives (day " + text +
          " NOT NULL, shard INTEGER NOT NULL, week BIGINT NOT NULL, month BIGINT NOT NULL, PRIMARY KEY (day, "
          "shard))" +
          rowid);
  // The key starts with version and country, so the days of one kind lie next to each other.
  sql.run("CREATE TABLE IF NOT EXISTS split_actives (day " + text + " NOT NULL, version " + text +
          " NOT NULL, country " + text +
          " NOT NULL, shard INTEGER NOT NULL, week BIGINT NOT NULL, month BIGINT NOT NULL, PRIMARY KEY "
          "(version, country, day, shard))" +
          rowid);
  // A player's own days, read again when their version or country changes.
  sql.run("CREATE INDEX IF NOT EXISTS player_days_by_player ON player_days (player, day)");
  if (postgres) {
    sql.run("CREATE TABLE IF NOT EXISTS day_stages_delta (LIKE day_stages)");
    sql.run("CREATE TABLE IF NOT EXISTS actives_delta (LIKE actives)");
    sql.run("CREATE TABLE IF NOT EXISTS split_actives_delta (LIKE split_actives)");
  }
}

// Sums the waiting changes by key before writing, so a key costs one upsert however many requests
// touched it: +1, +1 and -1 for one stage become a single +1. Emptying a delta table and updating
// its main table happen in the same write, so a failure cannot keep one without the other.
void foldDeltas(Storage& storage) {
  struct Counted {
    const char* table;
    std::vector<std::string> keys, values;
    // The other tables must keep their rows at zero or below, as a negative number in actives is
    // part of the running sum.
    bool shrinks;  // counts that go down, whose empty rows go
  };
  static const std::vector<Counted> kCounted = {
      {"daily",
       {"day", "version", "country", "shard"},
       {"new_players", "active", "sessions", "seconds", "videos", "d1", "d7", "d30", "events"},
       false},
      {"standing", {"last_day", "stage", "version", "country", "shard"}, {"players"}, true},
      {"day_stages", {"last_day", "stage", "shard"}, {"players"}, true},
      {"actives", {"day", "shard"}, {"week", "month"}, false},
      {"split_actives", {"version", "country", "day", "shard"}, {"week", "month"}, false},
      {"stage_counts", {"stage", "version", "country", "shard"}, {"players"}, true},
  };
  storage.write([&](Sql& sql) {
    // One folder at a time, whichever process comes first.
    sql.lockNodes(std::string("\x01") + "fold", {});
    for (const auto& c : kCounted) {
      std::string columns;
      for (const auto& k : c.keys) columns += (columns.empty() ? "" : ", ") + k;
      for (const auto& v : c.values) columns += ", " + v;
      // What the DELETE returns is exactly what it removed: a change committed meanwhile waits for the next
      // fold.
      std::map<SqlRow, std::vector<long long>> sums;
      for (const auto& row :
           sql.query("DELETE FROM " + std::string(c.table) + "_delta RETURNING " + columns)) {
        // RETURNING lists the keys first and the values after them, so the row is split at the
        // number of keys.
        SqlRow key(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(c.keys.size()));
        auto& sum = sums[key];
        sum.resize(c.values.size(), 0);
        for (size_t i = 0; i < c.values.size(); ++i)
          sum[i] = saturatingAdd(sum[i], toNumber(row[c.keys.size() + i]));
      }
      for (const auto& [key, sum] : sums) {
        std::string values, updates, match;
        SqlParams params;
        // The keys take the first parameters, so the DELETE further down can reuse `match` with
        // just that front part of the list.
        for (size_t i = 0; i < c.keys.size(); ++i) {
          params.push_back(key[i]);
          const bool whole = c.keys[i] == "stage" || c.keys[i] == "shard";
          const std::string p = "$" + std::to_string(params.size());
          const std::string v = whole ? "CAST(" + p + " AS BIGINT)" : p;
          values += (i ? ", " : "") + v;
          match += (i ? " AND " : "") + c.keys[i] + " = " + v;
        }
        for (size_t i = 0; i < c.values.size(); ++i) {
          params.emplace_back(std::to_string(sum[i]));
          values += ", CAST($" + std::to_string(params.size()) + " AS BIGINT)";
          updates += (i ? ", " : "") + grows(c.table, c.values[i].c_str());
        }
        std::string keys;
        for (const auto& k : c.keys) keys += (keys.empty() ? "" : ", ") + k;
        sql.run("INSERT INTO " + std::string(c.table) + " (" + columns + ") VALUES (" + values +
                    ") ON CONFLICT (" + keys + ") DO UPDATE SET " + updates,
                params);
        if (c.shrinks)
          sql.run("DELETE FROM " + std::string(c.table) + " WHERE " + match + " AND players <= 0",
                  SqlParams(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(c.keys.size())));
      }
    }
  });
}

void addToRollups(Sql& sql, const std::string& received, const std::vector<json>& events) {
  const auto now = epochSeconds(received);
  // Without a readable time there is no day to count under, so the whole batch is left out of the
  // rollups.
  if (!now) return;
  // One entry a player means one set of writes, however many events came. The map is also sorted,
  // so calls lock the players they share in the same order.
  std::map<std::string, Reported> byPlayer;
  for (const auto& e : events) {
    if (!e.contains("user") || !e["user"].is_string() || !e.contains("param") || !e["param"].is_string())
      continue;
    const auto player = e["user"].get<std::string>();
    if (player.empty()) continue;
    Reported& r = byPlayer[player];
    // Counted before the value is looked at, so an event without a whole number still adds to the
    // day's events.
    ++r.events;
    if (e.contains("version") && e["version"].is_string()) r.version = e["version"].get<std::string>();
    const std::string param = e["param"].get<std::string>();
    const auto value = e.contains("value") ? wholeNumber(e["value"]) : std::nullopt;
    if (!value) continue;
    // Stages 3, 7 and 5 in one batch give 7. The fallback of 0 also turns a negative report into
    // 0.
    if (param == "STAGE") r.stage = std::max(r.stage.value_or(0), *value);
    if (param == "VIDEOSWATCHEDTOTAL") r.videos = std::max(r.videos.value_or(0), *value);
  }
  for (const auto& [player, r] : byPlayer) {
    lockPlayer(sql, player);
    const unsigned shard = 0;
    // The player's row (none for a new one) and the country in the tree, in one round trip.
    auto rows = sql.query(
        "SELECT p.first_day, p.last_day, p.last_seen, p.stage, p.videos, p.version, p.country, "
        "p.first_version, p.first_country, p.day_version, p.day_country, (SELECT value FROM tree WHERE key = "
        "$2) FROM (SELECT 1) AS one LEFT JOIN players p ON p.player = $1",
        {player, TreeStore::storedKey({"users", player, "Location", "country"})});
    // Read before the rows may be cleared below, as a new player needs the country too.
    std::string country = countryIn(rows.empty() ? std::nullopt : rows[0].back());
    // The query returns a row even for an unknown player, because it joins from a single constant
    // row. A null first_day marks that case, and clearing makes it look like an empty result.
    if (!rows.empty() && !rows[0][0]) rows.clear();
    DailyAdd add;
    add.events = r.events;
    if (rows.empty()) {
      const std::string day = received.substr(0, 10);
      const Standing to{day, std::max(0LL, r.stage.value_or(0)), r.version, country};
      const long long videos = std::max(0LL, r.videos.value_or(0));
      sql.run(
          "INSERT INTO players (player, first_day, last_day, last_seen, stage, videos, version, country, "
          "first_version, first_country, day_version, day_country) VALUES ($1, $2, $2, $3, CAST($4 AS "
          "BIGINT), "
          "CAST($5 AS BIGINT), $6, $7, $6, $7, $6, $7)",
          {player, day, received, std::to_string(to.stage), std::to_string(videos), r.version, country});
      sql.run("INSERT INTO player_days (day, player) VALUES ($1, $2)", {day, player});
      // The first event opens the first session. No seconds are added, as there is no earlier
      // event to measure from.
      add.newPlayers = add.active = add.sessions = 1;
      add.videos = videos;
      addDaily(sql, shard, day, r.version, country, add);
      addActiveDay(sql, day, std::nullopt, {r.version, country});
      moveStanding(sql, shard, std::nullopt, to);
      continue;
    }
    const SqlRow& old = rows[0];
    const std::string firstDay = old[0].value_or(""), lastDay = old[1].value_or("");
    const long long lastSeen = epochSeconds(old[2].value_or("")).value_or(*now);
    // A clock a little behind another process's: the event counts as heard now.
    const long long at = std::max(*now, lastSeen);
    // If the last event was at 10:00:05 and this one is stamped 10:00:03, it counts at 10:00:05:
    // no time is added and last_seen does not go back.
    const std::string when = isoTime(at), day = when.substr(0, 10);
    // A report without a version keeps the stored one, and so does a missing country in the tree
    // on the next line; neither counts as a change.
    const std::string version = r.version.empty() ? old[5].value_or("") : r.version;
    if (country.empty()) country = old[6].value_or("");
    std::string dayVersion = old[9].value_or(""), dayCountry = old[10].value_or("");
    // Before today's day is added: what moves is what the player's days so far were kept under.
    moveActives(sql, player, {old[5].value_or(""), old[6].value_or("")}, {version, country});
    // Entered once for each new day of a player, so the active count and the return counts below
    // are not added twice.
    if (lastDay < day) {
      dayVersion = version;
      dayCountry = country;
      add.active = 1;
      sql.run("INSERT INTO player_days (day, player) VALUES ($1, $2) ON CONFLICT (day, player) DO NOTHING",
              {day, player});
      const auto first = dayOf(firstDay), today = dayOf(day);
      addActiveDay(sql, day, lastDay, {version, country});
      if (first && today) {
        DailyAdd back;
        // A player first seen on 2024-03-01 who is active on 03-08 gives 7 and adds to d7. It goes
        // to the row of 03-01, under the version and country of that first day, not to today's
        // row.
        const long long after = *today - *first;
        back.d1 = after == 1;
        back.d7 = after == 7;
        back.d30 = after == 30;
        if (back.d1 || back.d7 || back.d30)
          addDaily(sql, shard, firstDay, old[7].value_or(""), old[8].value_or(""), back);
      }
    }
    // A long pause or a new day starts a session, and the time in between is not counted as
    // played. Otherwise the gap is added: events at 10:00:00 and 10:00:40 give 40 seconds, if that
    // is within the limit.
    if (at - lastSeen > kSessionGapSeconds || lastDay < day)
      add.sessions = 1;
    else
      add.seconds = at - lastSeen;
    const long long oldStage = toNumber(old[3]), oldVideos = toNumber(old[4]);
    const long long stage = std::max(oldStage, r.stage.value_or(0));
    const long long videos = std::max(oldVideos, r.videos.value_or(0));
    // The game reports a running total, so the day gets the growth alone: 12 stored and 15
    // reported add 3, while a report of 10 adds 0.
    add.videos = saturatingAdd(videos, -oldVideos);
    // Uses the version and country the day began with, so a player who updates at noon is not
    // spread over two rows of that day. The standing below moves to the new ones at once.
    addDaily(sql, shard, day, dayVersion, dayCountry, add);
    moveStanding(sql, shard, Standing{lastDay, oldStage, old[5].value_or(""), old[6].value_or("")},
                 Standing{day, stage, version, country});
    // first_day, first_version and first_country are left out on purpose of the row: later returns
    // are credited under them, so they must not change.
    sql.run(
        "UPDATE players SET last_day = $2, last_seen = $3, stage = CAST($4 AS BIGINT), videos = CAST($5 AS "
        "BIGINT), "
        "version = $6, country = $7, day_version = $8, day_country = $9 WHERE player = $1",
        {player, day, when, std::to_string(stage), std::to_string(videos), version, country, dayVersion,
         dayCountry});
  }
}

void recountStanding(Sql& sql) {
  sql.run("DELETE FROM standing");
  sql.run("DELETE FROM stage_counts");
  using Full = std::tuple<std::string, long long, std::string, std::string, unsigned>;
  using Brief = std::tuple<long long, std::string, std::string, unsigned>;
  std::map<Full, long long> full;
  std::map<Brief, long long> brief;
  std::string after;
  // Reads in pages, each starting after the last player of the page before, so memory holds the
  // counts and one page rather than all players. With 25000 players the pages have 10000, 10000
  // and 5000 rows, and an empty one ends the loop.
  for (bool first = true;; first = false) {
    const auto rows =
        sql.query("SELECT player, last_day, stage, version, country FROM players" +
                      std::string(first ? "" : " WHERE player > $1") + " ORDER BY player LIMIT 10000",
                  first ? SqlParams{} : SqlParams{after});
    if (rows.empty()) break;
    for (const auto& r : rows) {
      const unsigned shard = 0;
      const long long stage = toNumber(r[2]);
      ++full[{r[1].value_or(""), stage, r[3].value_or(""), r[4].value_or(""), shard}];
      ++brief[{stage, r[3].value_or(""), r[4].value_or(""), shard}];
    }
    after = rows.back()[0].value_or("");
  }
  for (const auto& [k, n] : full)
    sql.run(
        "INSERT INTO standing (last_day, stage, version, country, shard, players) VALUES ($1, CAST($2 AS "
        "BIGINT), "
        "$3, $4, CAST($5 AS INTEGER), CAST($6 AS BIGINT))",
        {std::get<0>(k), std::to_string(std::get<1>(k)), std::get<2>(k), std::get<3>(k),
         std::to_string(std::get<4>(k)), std::to_string(n)});
  for (const auto& [k, n] : brief)
    sql.run(
        "INSERT INTO stage_counts (stage, version, country, shard, players) VALUES (CAST($1 AS BIGINT), $2, "
        "$3, "
        "CAST($4 AS INTEGER), CAST($5 AS BIGINT))",
        {std::to_string(std::get<0>(k)), std::get<1>(k), std::get<2>(k), std::to_string(std::get<3>(k)),
         std::to_string(n)});
  // Has to come last, since it adds up the standing rows just written.
  countDayStages(sql, false);
}

void countActives(Sql& sql, bool withDeltas) {
  for (const std::string table : {"actives", "split_actives"}) {
    sql.run("DELETE FROM " + table);
    // The rebuild below already covers these waiting changes, so leaving them would count them
    // twice at the next fold.
    if (withDeltas) sql.run("DELETE FROM " + table + "_delta");
  }
  // Each player's days with the day before it, under the player's version and country; each gives
  // +1 where its windows begin and -1 after they end, summed by day and kind in the database (a
  // few rows a day and kind travel, not the player-days).
  const std::string n = dayNumberSql("day");
  // LAG gives null for a player's first day. Players with the same day, previous day, version and
  // country become one row with their number; days without a players row fall under an empty
  // version and country.
  const std::string days =
      "SELECT x.n, x.previous, COALESCE(p.version, '') AS version, COALESCE(p.country, '') AS "
      "country, COUNT(*) AS players FROM (SELECT player, " +
      n + " AS n, LAG(" + n +
      ") OVER (PARTITION BY player ORDER BY day) AS previous FROM player_days) AS x LEFT JOIN "
      "players p ON p.player = x.player GROUP BY x.n, x.previous, p.version, p.country";
  // The SQL form of the begin in noteActiveDay: the later of the day and the previous day plus the
  // window. No test for an empty span is needed, as a player's days are distinct and the previous
  // one is earlier.
  auto begin = [](long long window) {
    const std::string w = std::to_string(window);
    return "CASE WHEN previous IS NULL OR previous + " + w + " < n THEN n ELSE previous + " + w + " END";
  };
  // Five players active on day 103 and before that on day 100 give the week +5 at 107 and -5 at
  // 110, and the month +5 at 130 and -5 at 133.
  const std::string week = std::to_string(kWeekDays), month = std::to_string(kMonthDays);
  // The four changes of each day: the week's begin and end, the month's begin and end.
  const std::string changes =
      "SELECT CASE k.i WHEN 1 THEN " + begin(kWeekDays) + " WHEN 2 THEN n + " + week + " WHEN 3 THEN " +
      begin(kMonthDays) + " ELSE n + " + month +
      " END AS at, version, country, CASE k.i WHEN 1 THEN players WHEN 2 THEN -players "
      "ELSE 0 END AS week, CASE k.i WHEN 3 THEN players WHEN 4 THEN -players ELSE 0 END "
      "AS month FROM (" +
      days +
      ") AS days CROSS JOIN (SELECT 1 AS i UNION ALL SELECT 2 UNION ALL SELECT 3 UNION "
      "ALL SELECT 4) AS k";
  ActiveChanges total;
  std::map<std::pair<std::string, std::string>, ActiveChanges> split;
  for (const auto& r : sql.query("SELECT at, version, country, SUM(week), SUM(month) FROM (" + changes +
                                 ") AS changes GROUP BY at, version, country")) {
    const long long day = toNumber(r[0]), week = toNumber(r[3]), month = toNumber(r[4]);
    // Each row is added to the total of its day and to its own kind, so both tables come from the
    // same numbers.
    for (auto* to : {&total[day], &split[{r[1].value_or(""), r[2].value_or("")}][day]}) {
      to->first = saturatingAdd(to->first, week);
      to->second = saturatingAdd(to->second, month);
    }
  }
  // With concurrent writers these rows are appended to the delta tables, and the counts reach the
  // main tables at the next fold.
  addActives(sql, total, std::nullopt);
  for (const auto& [kind, changes] : split) addActives(sql, changes, Kind{kind.first, kind.second});
}

void countDayStages(Sql& sql, bool withDeltas) {
  sql.run("DELETE FROM day_stages");
  // Changes still waiting here are also in standing_delta, which the sum below includes, so
  // keeping them would add them a second time.
  if (withDeltas) sql.run("DELETE FROM day_stages_delta");
  // UNION ALL is needed because two equal delta rows are two separate changes, which a plain UNION
  // would merge into one.
  const std::string standing =
      withDeltas ? "(SELECT * FROM standing UNION ALL SELECT * FROM standing_delta) AS standing" : "standing";
  sql.run(
      "INSERT INTO day_stages (last_day, stage, shard, players) SELECT last_day, stage, 0, SUM(players) "
      "FROM " +
      standing + " GROUP BY last_day, stage HAVING SUM(players) > 0");
}

void noteCountry(Sql& sql, const std::string& player) {
  lockPlayer(sql, player);
  const auto rows =
      sql.query("SELECT last_day, stage, version, country FROM players WHERE player = $1", {player});
  // A player without events has no counts to move; addToRollups reads the country from the tree
  // when the first event arrives.
  if (rows.empty()) return;
  const std::string country = treeCountry(sql, player);
  const Standing from{rows[0][0].value_or(""), toNumber(rows[0][1]), rows[0][2].value_or(""),
                      rows[0][3].value_or("")};
  // A country removed from the tree leaves the last known one in place, as it does in
  // addToRollups.
  if (country.empty() || country == from.country) return;
  Standing to = from;
  to.country = country;
  moveStanding(sql, 0, from, to);
  // The day's own counts stay where they are: day_country is not updated, so the rest of the day
  // still adds to the row it began with.
  moveActives(sql, player, {from.version, from.country}, {to.version, to.country});
  sql.run("UPDATE players SET country = $2 WHERE player = $1", {player, country});
}

}  // namespace service
