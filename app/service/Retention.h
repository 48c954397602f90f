#pragma once
// Raw events are kept for a number of days; the rollups stay. On PostgreSQL the event table is
// partitioned by day and a day past the limit is dropped whole; on SQLite old rows are deleted in
// small batches, each its own transaction, so that writers wait only for one batch at a time.
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "Storage.h"

namespace service {

// PostgreSQL: the partition of one day ("YYYY-MM-DD") of the event table, made when missing.
void ensureDayPartition(Sql& sql, const std::string& day);

// Makes the day partitions of the coming days (PostgreSQL) and removes what is older than
// `keepDays` days before `now` (0 keeps everything). Returns the events removed.
long long applyRetention(Storage& storage, int keepDays, std::time_t now);

// Runs applyRetention (and removeUnboundInstalls, Access.h) at start and then every hour, and on
// PostgreSQL foldDeltas (Rollups.h) every second, until destroyed.
class RetentionKeeper {
 public:
  RetentionKeeper(Storage& storage, int keepDays, size_t unboundDays = 0);
  ~RetentionKeeper();
  RetentionKeeper(const RetentionKeeper&) = delete;
  RetentionKeeper& operator=(const RetentionKeeper&) = delete;

 private:
  Storage& storage_;
  int keepDays_;
  size_t unboundDays_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace service
