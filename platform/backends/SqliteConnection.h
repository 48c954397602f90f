#pragma once
// A SQLite connection that owns its handle, and the opening rules shared by the
// stores in the data folder: a damaged file is moved aside, never overwritten, and a
// file that cannot be written is never moved or replaced at all.
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/backends/LogFunction.h"

struct sqlite3;

namespace platform {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what, int sysErrno = 0)
      : std::runtime_error(what), code(code), sysErrno(sysErrno) {}
  int code;
  int sysErrno;  // the operating system's errno behind an I/O failure, when SQLite knew it
};

// Names each step of a store's recovery as it is about to be taken. Tests stop the process
// there to check that the next start still finds the newest progress; the game sets nothing.
using StoreStepHook = void (*)(const char* step);
void setStoreStepHook(StoreStepHook hook);
void storeStep(const char* step);

class SqliteConnection;

// What opening a store found.
struct OpenedStore;

class SqliteConnection {
 public:
  // What a schema check found in an opened file.
  enum class Schema { Ours, Foreign };
  using SchemaCheck = std::function<Schema(SqliteConnection&, bool writable)>;
  // Reads what it can from a damaged store before the file is moved aside.
  using Salvage = std::function<void(SqliteConnection&)>;

  SqliteConnection() = default;
  ~SqliteConnection();
  SqliteConnection(SqliteConnection&& other) noexcept;
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Opens (or creates) the store at `path`, checks its integrity and lets `schema` create or
  // recognise its tables. A file that is not a database, fails the check or holds a foreign
  // schema goes to `salvage` (when given); with `moveDamaged` it is then renamed to
  // "<path>.corrupt-<n>" (with its -wal and -shm) and a fresh store is started, else it is left
  // for the caller (`damaged` set, no connection). A file that exists but cannot be written is
  // opened read-only, or not at all, and left exactly as it is. A busy store is waited for (at
  // most kBusyWaitSeconds); a full disk opens the store held alone (its journal index in memory),
  // so that its values read and its commits wait for space. Every outcome but a plain open is logged.
  static OpenedStore openStore(const std::string& path, const SchemaCheck& schema, const LogFunction& log,
                               const Salvage& salvage = {}, bool moveDamaged = true);

  // Opens an existing database for reading only, touching nothing on disk; throws SqliteError.
  static SqliteConnection openReadOnly(const std::string& path);
  // The main file alone, as if no journal lay beside it: what the last checkpoint left.
  static SqliteConnection openMainFileAlone(const std::string& path);
  // Opens or creates a database for reading and writing; throws SqliteError. `alone` keeps the
  // journal's index in this process's memory (no -shm file) and the file locked until closed.
  static SqliteConnection openFile(const std::string& path, bool alone = false);

  // Renames the store's companion files, then the store, to the first free "<path>.corrupt-<n>";
  // returns the new name, or "" when nothing could be moved. A store whose move was cut short
  // after its companions joins them.
  static std::string moveAside(const std::string& path);
  // Renames `from` to `to` unless `to` exists; false (errno set) when it could not.
  static bool renameNoReplace(const std::string& from, const std::string& to);
  // Whether the file's header says it is kept in WAL mode.
  static bool isWalFile(const std::string& path);
  // Size of a file, or -1 when it cannot be seen.
  static long long fileSize(const std::string& path);
  // Why the file at `path` (which must exist) cannot be opened for writing, or "" when it can:
  // its own permission, a read-only mount, or a folder where the journal cannot be created.
  static std::string writeRefusal(const std::string& path);
  static bool exists(const std::string& path);
  // Codes that say the file itself is damaged or not ours, as opposed to busy, full or read-only.
  static bool isDamage(int code);
  static bool isBusy(int code);
  static bool isNoSpace(const SqliteError& e);
  // How long an open waits for a store that another process holds.
  static constexpr int kBusyWaitSeconds = 10;

  bool isOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }
  void close();
  // Runs statements without parameters; throws SqliteError.
  void exec(const char* sql);
  std::string errorMessage() const;
  // PRAGMA integrity_check; throws SqliteError (SQLITE_CORRUPT with the first findings) unless "ok".
  void checkIntegrity();
  // Whether closing folds the write-ahead log into the file. Off while a store is being
  // judged, so that a journal that may not be its own is left on disk as it was found.
  void checkpointOnClose(bool on);
  // Copies this whole database into `target` in one transaction of the target (SQLite's
  // backup API); throws SqliteError.
  void copyTo(SqliteConnection& target);

 private:
  static SqliteConnection openWith(const std::string& name, int flags);
  sqlite3* db_ = nullptr;
};

struct OpenedStore {
  SqliteConnection db;    // closed when nothing could be opened
  bool readOnly = false;  // the file cannot be written: commits are refused, the file stays as it is
  bool damaged = false;   // the file failed its checks (and was moved aside, unless read-only or kept)
  bool busy = false;      // another process held the store for longer than the wait
  bool alone = false;     // opened held alone because the disk was full
  std::string movedTo;    // where a damaged file went
  std::string problem;    // what was wrong, for the log
};

// BEGIN IMMEDIATE on construction; rolls back unless committed.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void commit();

 private:
  SqliteConnection& db_;
  bool done_ = false;
};

}  // namespace platform
