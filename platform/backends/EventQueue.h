#pragma once
// Analytics lines on their way to a collector, kept in a SQLite file of the data folder so that
// a failed send, a lost answer or a quit loses nothing. Bounded: past the capacity the oldest
// lines go first, and are counted. Lines leave in batches; a batch keeps its id until it is
// answered, across runs, so that a collector which remembers ids never stores one twice.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/LogFunction.h"
#include "platform/backends/SqliteConnection.h"

namespace platform {

class EventQueue {
 public:
  // An empty `path` keeps the queue in memory (a data folder that cannot be written).
  EventQueue(const std::string& path, size_t capacity, LogFunction log);

  // Held in memory until save().
  void push(std::string line);
  // Writes the lines pushed since the last save in one transaction, dropping the oldest past
  // the capacity. A store that cannot be written keeps them in memory, within the same bound.
  void save();

  struct Batch {
    std::string id;
    std::int64_t last = 0;  // the newest line's place in the queue
    std::vector<std::string> lines;
  };
  // The batch on its way: the one already given an id (in this run or an earlier one), else a
  // new one of the oldest saved lines, at most `maxLines` and (but for a single line) `maxBytes`.
  // No lines when nothing is saved.
  Batch current(size_t maxLines, size_t maxBytes);
  // The collector took the current batch: its lines are gone for good.
  void delivered();
  // The collector refused the current batch for what it holds: its lines are dropped and counted.
  void discard();
  // The current batch was refused as a whole before anything was stored (too large): its id is
  // forgotten and its lines wait for a smaller one.
  void forget();

  size_t size() const { return saved_ + unsaved_.size(); }
  std::int64_t dropped() const { return dropped_; }

 private:
  void open(const std::string& path);
  void setState(const char* key, const std::string& value);
  std::string state(const char* key);
  void removeThrough(std::int64_t last);
  void sayDropped();
  void say(const std::string& line) const;

  SqliteConnection db_;
  size_t capacity_;
  LogFunction log_;
  std::vector<std::string> unsaved_;
  size_t saved_ = 0;
  std::int64_t dropped_ = 0;
  std::int64_t saidDropped_ = 0;  // the count last logged
  bool failing_ = false;          // the last save failed (said once until one succeeds)
};

}  // namespace platform
