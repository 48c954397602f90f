#include "Copy.h"

#include <unistd.h>

#include "Retention.h"
#include "Rollups.h"
#include "Storage.h"

namespace service {
namespace {

// 2,000 rows of at most 13 columns: within both engines' limits on bound values.
constexpr int kRowsPerStep = 2000;

struct Table {
  const char* name;
  const char* columns;
  const char* order;  // a unique order, to read the source in steps
  int count;          // columns
};

// Copied row by row; standing, day_stages, stage_counts and both actives are counted again instead.
const Table kTables[] = {
    {"tree", "key, value", "key", 2},
    // Each installation's credential as stored (its token's hash, never the token) and its player.
    {"installs", "credential, player, created", "credential", 3},
    {"batches", "id, received, events", "id", 3},
    {"players",
     "player, first_day, last_day, last_seen, stage, videos, version, country, first_version, "
     "first_country, day_version, day_country",
     "player", 12},
    {"player_days", "day, player", "day, player", 2},
    {"daily",
     "day, version, country, shard, new_players, active, sessions, seconds, videos, d1, d7, d30, events",
     "day, version, country, shard", 13},
    {"events", "id, received, body, player, param, amount, label", "id", 7},
};

// Columns the target must be told are numbers (PostgreSQL will not take text for them).
bool numeric(const std::string& table, size_t column) {
  if (table == "batches") return column == 2;
  if (table == "players") return column == 4 || column == 5;
  if (table == "daily") return column >= 3;
  if (table == "events") return column == 0 || column == 5;
  return false;
}

class Progress {
 public:
  Progress(std::FILE* out, long long total)
      : out_(out), total_(total), terminal_(out && isatty(fileno(out))) {}
  void step(long long done, const char* what) {
    if (!out_) return;
    const int tenth = total_ ? static_cast<int>(done * 10 / total_) : 10;
    if (terminal_) {
      std::fprintf(out_, "\rcopied %lld of %lld rows (%s)   ", done, total_, what);
    } else if (tenth != lastTenth_) {
      std::fprintf(out_, "copied %lld of %lld rows (%s)\n", done, total_, what);
      lastTenth_ = tenth;
    }
    std::fflush(out_);
  }
  void end() {
    if (out_ && terminal_) std::fputc('\n', out_);
  }

 private:
  std::FILE* out_;
  long long total_;
  bool terminal_;
  int lastTenth_ = -1;
};

long long countRows(Storage& s, const std::string& table) {
  long long n = 0;
  s.read([&](Sql& sql) { n = std::stoll(sql.query("SELECT COUNT(*) FROM " + table)[0][0].value_or("0")); });
  return n;
}

}  // namespace

void copyDatabase(const std::string& from, const std::string& to, std::FILE* progress) {
  const auto source = openStorage(from);
  const auto target = openStorage(to);
  // Changes not yet added up are counted in before the copy.
  if (std::string(source->engine()) == "postgresql") foldDeltas(*source);
  long long total = 0;
  for (const auto& t : kTables) {
    if (countRows(*target, t.name) != 0)
      throw DatabaseError(std::string("the target is not empty (its ") + t.name +
                          " table holds rows): copy into a new database");
    total += countRows(*source, t.name);
  }
  const bool postgres = std::string(target->engine()) == "postgresql";
  Progress shown(progress, total);
  long long done = 0;
  for (const auto& t : kTables) {
    const std::string table = t.name;
    // Each step reads the rows after the last one copied, in the table's own order.
    std::vector<std::string> keys;
    {
      std::string order = t.order;
      for (size_t at = 0; at != std::string::npos;) {
        const size_t comma = order.find(", ", at);
        keys.push_back(order.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        at = comma == std::string::npos ? comma : comma + 2;
      }
    }
    SqlRow last;
    for (;;) {
      std::vector<SqlRow> rows;
      source->read([&](Sql& sql) {
        std::string where;
        SqlParams params;
        if (!last.empty()) {
          // (k1, k2) > (v1, v2), spelled out for both engines.
          std::string any;
          for (size_t i = 0; i < keys.size(); ++i) {
            std::string all;
            for (size_t j = 0; j <= i; ++j) {
              params.push_back(last[j]);
              const std::string p = "$" + std::to_string(params.size());
              const bool whole = table == "events" || (table == "daily" && keys[j] == "shard");
              const std::string v = whole ? "CAST(" + p + " AS BIGINT)" : p;
              all += (j ? " AND " : "") + keys[j] + (j == i ? " > " : " = ") + v;
            }
            any += (i ? " OR " : "") + std::string("(") + all + ")";
          }
          where = " WHERE " + any;
        }
        rows = sql.query("SELECT " + std::string(t.columns) + " FROM " + table + where + " ORDER BY " +
                             t.order + " LIMIT " + std::to_string(kRowsPerStep),
                         params);
      });
      if (rows.empty()) break;
      target->write([&](Sql& sql) {
        if (table == "events" && postgres) {
          std::string day;
          for (const auto& r : rows)
            if (r[1] && r[1]->substr(0, 10) != day) ensureDayPartition(sql, day = r[1]->substr(0, 10));
        }
        std::string insert = "INSERT INTO " + table + " (" + t.columns + ") VALUES ";
        SqlParams params;
        for (size_t r = 0; r < rows.size(); ++r) {
          insert += r ? ", (" : "(";
          for (int c = 0; c < t.count; ++c) {
            params.push_back(rows[r][static_cast<size_t>(c)]);
            const std::string p = "$" + std::to_string(params.size());
            insert +=
                (c ? ", " : "") + (numeric(table, static_cast<size_t>(c)) ? "CAST(" + p + " AS BIGINT)" : p);
          }
          insert += ")";
        }
        sql.run(insert, params);
      });
      // The key columns lead each table's column list.
      last.assign(rows.back().begin(), rows.back().begin() + static_cast<std::ptrdiff_t>(keys.size()));
      done += static_cast<long long>(rows.size());
      shown.step(done, t.name);
    }
  }
  // New events take ids after the copied ones; players by stage are counted in the target's layout.
  target->write([&](Sql& sql) {
    if (postgres) sql.run("SELECT setval('events_id', COALESCE((SELECT MAX(id) FROM events), 0) + 1, false)");
    recountStanding(sql);
    countActives(sql, false);
  });
  shown.end();
}

}  // namespace service
