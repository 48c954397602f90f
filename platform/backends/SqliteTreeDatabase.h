#pragma once
// The embedded tree database: one row per node in a SQLite file, objects as rows
// without a value, everything else as the JSON text of a leaf.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backends/LogFunction.h"
#include "platform/backends/SqliteConnection.h"
#include "platform/services/TreeDatabase.h"

namespace platform {

// Like a REST tree database: null and empty objects are no node at all, and an object left
// without children disappears. Member names inside a set value are escaped like path names,
// so get() shows every name as it is stored. Arrays are kept whole as leaves.
class SqliteTreeDatabase : public TreeDatabase {
 public:
  // With `completeOnWorkerThread` the dependency check calls back from a thread of its own,
  // so the game's cross-thread hand-over of the root reference is really exercised; the
  // thread is joined by the next check and by the destructor.
  SqliteTreeDatabase(std::string path, LogFunction log, bool completeOnWorkerThread = true);
  ~SqliteTreeDatabase() override;
  SqliteTreeDatabase(const SqliteTreeDatabase&) = delete;
  SqliteTreeDatabase& operator=(const SqliteTreeDatabase&) = delete;

  // Calls back true when the store is open.
  void checkDependencies(std::function<void(bool available)> done) override;
  // Replaces the node and its subtree; invalid JSON is refused with a log line.
  void set(const TreePath& path, const std::string& rawJson) override;
  void remove(const TreePath& path) override;
  std::optional<std::string> get(const TreePath& path) override;

  bool isOpen() const { return db_.isOpen(); }

 private:
  void say(const std::string& line) const;
  void removeSubtree(const std::string& path);
  void pruneEmptyAncestors(const std::string& path);

  std::string file_;
  LogFunction log_;
  bool workerThread_;
  SqliteConnection db_;
  std::thread checker_;
};

}  // namespace platform
