/*
 * Ages out raw events past a number of days and, on PostgreSQL, makes the partitions that coming
 * days will need. A background thread starts a pass at once and then hourly: PostgreSQL drops old
 * day partitions whole and clears the default partition by batches, any other engine works by
 * batches alone. On PostgreSQL the same thread folds the rollup deltas between passes. Its mutex
 * guards the stop flag and is not held while the database works; a DatabaseError is printed and
 * the loop goes on.
 */
#include "Retention.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "Access.h"
#include "Rollups.h"

namespace service {
namespace {

constexpr int kRowsPerDelete = 5000;
constexpr int kDaysAhead = 3;
constexpr const char* kPartitionPrefix = "events_p";

// Gives 2024-03-05 as 20240305. With the eight-character prefix a partition name is 16 characters
// long, and dropPartitions cuts it apart at those fixed places.
std::string compactDay(long long day) {
  std::string text = isoDay(day);
  std::erase(text, '-');
  return text;
}

// Deletes rows received before `cutoff` a batch a transaction; returns how many went.
long long deleteInBatches(Storage& storage, const std::string& table, const std::string& cutoff) {
  long long removed = 0;
  for (;;) {
    size_t n = 0;
    storage.write([&](Sql& sql) {
      n = sql.query("DELETE FROM " + table + " WHERE id IN (SELECT id FROM " + table +
                        " WHERE received < $1 ORDER BY id LIMIT " + std::to_string(kRowsPerDelete) +
                        ") RETURNING id",
                    {cutoff})
              .size();
    });
    removed += static_cast<long long>(n);
    // A batch short of the limit was the last: 12000 old rows go as 5000, 5000 and 2000, while
    // exactly 10000 need a third, empty batch to find the end.
    if (n < static_cast<size_t>(kRowsPerDelete)) return removed;
  }
}

void makePartitions(Storage& storage, long long today) {
  for (long long day = today - 1; day <= today + kDaysAhead; ++day) {
    try {
      storage.write([&](Sql& sql) { ensureDayPartition(sql, isoDay(day)); });
    } catch (const DatabaseError&) {
      // Another process made it first, or rows of that day already wait in the default partition:
      // they stay there and leave by deletion.
    }
  }
}

long long dropPartitions(Storage& storage, const std::string& cutoffDay) {
  long long removed = 0;
  std::vector<std::string> old;
  storage.read([&](Sql& sql) {
    for (const auto& row : sql.query(
             "SELECT c.relname FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid WHERE i.inhparent = "
             "'events'::regclass ORDER BY c.relname")) {
      const std::string name = row[0].value_or("");
      if (name.rfind(kPartitionPrefix, 0) != 0 || name.size() != 16) continue;
      const std::string day = name.substr(8, 4) + "-" + name.substr(12, 2) + "-" + name.substr(14, 2);
      // A day partition holds [day, day + 1): all of it is old once the next day is.
      const auto number = dayOf(day);
      // With a cutoff of 2024-03-10 the partition of 03-09 goes, since it ends where 03-10 begins,
      // and that of 03-10 stays.
      if (number && isoDay(*number + 1) <= cutoffDay) old.push_back(name);
    }
  });
  for (const auto& name : old) {
    storage.write([&](Sql& sql) {
      // Every process keeps the days: one at a time drops each.
      sql.lockNodes(std::string("\x01") + "retention", {});
      // Another process may have dropped it since the list was read; to_regclass then gives null.
      // The return leaves the lambda, and the loop moves on to the next name.
      if (!sql.query("SELECT to_regclass($1)", {name})[0][0]) return;
      removed += std::stoll(sql.query("SELECT COUNT(*) FROM " + name)[0][0].value_or("0"));
      sql.run("DROP TABLE " + name);
    });
  }
  return removed;
}

}  // namespace

void ensureDayPartition(Sql& sql, const std::string& day) {
  const auto number = dayOf(day);
  // The day is pasted into the statement, not bound, so it must be exactly what isoDay writes:
  // 2024-02-31 comes back as 2024-03-02 and is turned away.
  if (!number || isoDay(*number) != day) return;
  sql.run("CREATE TABLE IF NOT EXISTS " + std::string(kPartitionPrefix) + compactDay(*number) +
          " PARTITION OF events FOR VALUES FROM ('" + day + "') TO ('" + isoDay(*number + 1) + "')");
}

long long applyRetention(Storage& storage, int keepDays, std::time_t now) {
  const long long today = static_cast<long long>(now) / 86400;
  const bool postgres = std::string(storage.engine()) == "postgresql";
  if (postgres) makePartitions(storage, today);
  if (keepDays <= 0) return 0;
  // Compared as text, a bare day sorts before any time on that day, so events of the cutoff day
  // itself are kept.
  const std::string cutoff = isoDay(today - keepDays);
  long long removed = 0;
  if (postgres) removed += dropPartitions(storage, cutoff);
  // SQLite's table, and on PostgreSQL what fell into the default partition.
  removed += deleteInBatches(storage, postgres ? "events_default" : "events", cutoff);
  storage.write([&](Sql& sql) { sql.run("DELETE FROM batches WHERE received < $1", {cutoff}); });
  return removed;
}

RetentionKeeper::RetentionKeeper(Storage& storage, int keepDays, size_t unboundDays)
    : storage_(storage), keepDays_(keepDays), unboundDays_(unboundDays) {
  const bool fold = std::string(storage.engine()) == "postgresql";
  thread_ = std::thread([this, fold] {
    std::unique_lock guard(mutex_);
    auto due = std::chrono::steady_clock::now();
    bool foldFailing = false;
    while (!stop_) {
      guard.unlock();
      if (std::chrono::steady_clock::now() >= due) {
        due += std::chrono::hours(1);
        try {
          const long long removed = applyRetention(storage_, keepDays_, std::time(nullptr));
          if (removed > 0)
            std::fprintf(stderr, "vantry-service: %lld events older than %d days removed\n", removed,
                         keepDays_);
        } catch (const DatabaseError& e) {
          std::fprintf(stderr, "vantry-service: removing old events failed: %s\n", e.what());
        }
        try {
          const long long removed = removeUnboundInstalls(storage_, unboundDays_, std::time(nullptr));
          if (removed > 0)
            std::fprintf(stderr,
                         "vantry-service: %lld sign-ups never bound to a player in %zu days removed\n",
                         removed, unboundDays_);
        } catch (const DatabaseError& e) {
          std::fprintf(stderr, "vantry-service: removing unbound sign-ups failed: %s\n", e.what());
        }
      }
      if (fold) {
        try {
          foldDeltas(storage_);
          foldFailing = false;
        } catch (const DatabaseError& e) {
          // Folding is tried about once a second, so a lasting failure is printed once until a
          // fold succeeds again.
          if (!foldFailing)
            std::fprintf(stderr, "vantry-service: adding up the rollups failed: %s\n", e.what());
          foldFailing = true;
        }
      }
      guard.lock();
      // The rollups' changes are added up every second; old events go once an hour.
      wake_.wait_for(guard, fold ? std::chrono::seconds(1) : std::chrono::hours(1), [this] { return stop_; });
    }
  });
}

RetentionKeeper::~RetentionKeeper() {
  {
    std::lock_guard guard(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Waits for a pass in progress to end; the thread uses storage_, which must outlive this object.
  thread_.join();
}

}  // namespace service
