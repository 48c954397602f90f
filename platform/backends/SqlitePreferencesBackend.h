#pragma once
// The preferences store in a SQLite file of the data folder, one row per key.
#include <string>

#include "platform/backends/LogFunction.h"
#include "platform/backends/SqliteConnection.h"
#include "platform/backends/SqliteStatement.h"
#include "platform/services/Preferences.h"

namespace platform {

class SqlitePreferencesBackend : public PreferencesBackend {
 public:
  // Opens or creates the store at `path` (e.g. <dataDir>/prefs.sqlite3). An unreadable file is
  // moved aside to "<path>.corrupt-<n>" with a log line and a fresh store starts. When no store
  // can be opened at all, load() gives nothing and commit() throws, so values stay in memory.
  SqlitePreferencesBackend(std::string path, LogFunction log);

  PrefMap load() override;
  // One transaction for all changes and removals; throws (and rolls back) on failure.
  void commit(const PrefMap& changes, const std::map<std::string, bool>& removed) override;

  bool isOpen() const { return db_.isOpen(); }

 private:
  void say(const std::string& line) const;
  std::string path_;
  LogFunction log_;
  SqliteConnection db_;
  SqliteStatement upsert_, erase_;
};

}  // namespace platform
