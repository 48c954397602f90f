#pragma once
// The preferences store in a SQLite file of the data folder, one row per key.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "platform/backends/LogFunction.h"
#include "platform/backends/SqliteConnection.h"
#include "platform/backends/SqliteStatement.h"
#include "platform/services/Preferences.h"

namespace platform {

class SqlitePreferencesBackend : public PreferencesBackend {
 public:
  // Opens or creates the store at `path` (e.g. <dataDir>/prefs.sqlite3).
  // - A damaged file gives up every row that still reads (of a known kind) to a fresh store and
  //   is moved aside to "<path>.corrupt-<n>"; the keys saved and lost are logged.
  // - A file that cannot be written is never moved or replaced: when it can be read its values
  //   are shown and every commit is refused; when it cannot, values live in memory only.
  // - The store counts its commits and carries an id of its own; so does its last good copy
  //   ("<path>.last-good", see keepLastGoodCopy). An open that finds fewer commits than the copy
  //   (an older journal put back) or another id (a journal of another database) moves the file
  //   aside and restores the copy.
  // When no store can be opened at all, load() gives nothing and commit() throws.
  SqlitePreferencesBackend(std::string path, LogFunction log);

  PrefMap load() override;
  // One transaction for all changes and removals; throws (and rolls back) on failure. A run of
  // failures is logged once per distinct error, and its length when commits go through again.
  void commit(const PrefMap& changes, const std::map<std::string, bool>& removed) override;

  // Refreshes the last good copy after the first commit that follows each change of what
  // `scene` answers: at most once a scene change in the game.
  void keepLastGoodCopy(std::function<std::string()> scene);

  bool isOpen() const { return db_.isOpen(); }
  bool readOnly() const { return readOnly_; }
  std::string lastGoodCopyPath() const { return path_ + ".last-good"; }
  // The open connection (tests force a full disk through it).
  sqlite3* handle() const { return db_.handle(); }

 private:
  struct Identity {
    bool known = false;
    std::int64_t id = 0;
    std::int64_t commits = 0;
  };
  struct Rescue {
    PrefMap rows;
    std::set<std::string> unreadable;  // rows that read back but hold no value of their kind
    bool scanBroken = false;
    std::int64_t total = -1;  // rows the damaged b-tree says it holds, when it can still say
    bool totalIsFloor = false;
    Identity identity;
  };

  void open();
  static void rescue(SqliteConnection& damaged, Rescue& out);
  static Identity identityOf(SqliteConnection& db);
  Identity lastGoodCopy();
  void sayRescue(const Rescue& r) const;
  void writeRows(const PrefMap& rows, const Identity& identity);
  void restoreLastGoodCopy(const Identity& good, const std::string& why);
  void refreshLastGoodCopy();
  void prepare();
  void upsert(const std::string& key, const PrefValue& v);
  void failed(const std::string& what);
  void say(const std::string& line) const;

  std::string path_;
  LogFunction log_;
  SqliteConnection db_;
  SqliteStatement upsert_, erase_, count_;
  bool readOnly_ = false;
  std::string refusal_;  // why commits are refused without trying
  PrefMap held_;         // values of a store that can be read but has no connection (damaged, read-only)
  std::function<std::string()> scene_;
  std::string copiedScene_;
  bool copied_ = false;
  std::set<std::string> failures_;  // distinct errors of the current run of failed commits
  std::set<std::string> copyFailures_;
  long failedCommits_ = 0;
};

}  // namespace platform
