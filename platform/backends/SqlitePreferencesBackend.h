#pragma once
// The preferences store in a SQLite file of the data folder, one row per key.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/backends/LogFunction.h"
#include "platform/backends/SqliteConnection.h"
#include "platform/backends/SqliteStatement.h"
#include "platform/services/Preferences.h"

namespace platform {

class SqlitePreferencesBackend : public PreferencesBackend {
 public:
  // Opens or creates the store at `path` (e.g. <dataDir>/prefs.sqlite3). No step of it ever puts
  // older progress in place of newer progress that can still be read, and a process killed at
  // any point of it leaves the newest progress for the next start to find.
  // - A journal (-wal) beside the store is judged before it is replayed: the file alone is read
  //   as the last checkpoint left it, and a journal that would give another store id, fewer
  //   commits or a damaged store is renamed to "<path>-wal.set-aside-<n>"; the file is used as it
  //   is. A rollback journal beside a store in WAL mode is never its own and goes the same way
  //   ("<path>-journal.set-aside-<n>"). A store copied in from another install is simply the
  //   player's: its id is kept.
  // - A damaged file gives up every row that still reads (of a known kind); the new store is
  //   written whole beside it ("<path>.rebuild"), the damaged file is moved aside to
  //   "<path>.corrupt-<n>", then the new one takes its place. The keys saved and lost are logged.
  //   When nothing reads, or the last good copy (keepLastGoodCopy) holds more commits of the
  //   same store, the copy is what the new store holds.
  // - A file that cannot be written is never moved or replaced: when it can be read its values
  //   are shown and every commit is refused; when it cannot, values live in memory only.
  // - A full disk shows the store's values; commits wait for space. A busy store is waited for.
  // When no store can be opened at all, load() gives nothing and commit() throws.
  SqlitePreferencesBackend(std::string path, LogFunction log);
  // A run that committed since the last good copy leaves a fresh one as it closes.
  ~SqlitePreferencesBackend() override;
  SqlitePreferencesBackend(const SqlitePreferencesBackend&) = delete;
  SqlitePreferencesBackend& operator=(const SqlitePreferencesBackend&) = delete;

  PrefMap load() override;
  // One transaction for all changes and removals; throws (and rolls back) on failure. A run of
  // failures is logged once per distinct error, and its length when commits go through again.
  void commit(const PrefMap& changes, const std::map<std::string, bool>& removed) override;

  // Keeps "<path>.last-good", a whole copy of the store for the day it cannot be read: written
  // after the first commit, then after a commit once kCopyEveryCommits commits or
  // kCopyEverySeconds have passed, and when the store closes after newer commits; each time to a
  // new file renamed over the old one.
  void keepLastGoodCopy();
  static constexpr long kCopyEveryCommits = 500;
  static constexpr int kCopyEverySeconds = 60;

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
  void finishRebuild(bool resumed);
  bool setAsideStrayJournal();
  // Renames `journal` (and the index file `<path><index>`, when given) to the first free
  // "<journal>.set-aside-<n>" and says why; false when it could not be moved.
  bool setAside(const std::string& journal, const char* index, const std::string& why,
                const std::string& state);
  void rebuild(const Rescue& rescued, const std::string& problem);
  static void rescue(SqliteConnection& damaged, Rescue& out);
  static Identity identityOf(SqliteConnection& db);
  // The copy's identity (unknown for a copy without one), or nothing when there is no usable copy.
  std::optional<Identity> lastGoodCopy();
  void sayRescue(const Rescue& r) const;
  static void writeRows(SqliteConnection& db, const PrefMap& rows, const Identity& identity);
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
  bool keepCopy_ = false;
  bool copied_ = false;
  long commitsSinceCopy_ = 0;
  std::chrono::steady_clock::time_point copiedAt_{};
  std::set<std::string> failures_;  // distinct errors of the current run of failed commits
  std::set<std::string> copyFailures_;
  long failedCommits_ = 0;
};

}  // namespace platform
