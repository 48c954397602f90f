#include "platform/backends/SqliteConnection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/backends/SqliteStatement.h"

namespace platform {

namespace {

bool pathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Renames without ever replacing an existing file: a moved-aside store must never be lost.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // Filesystems without RENAME_NOREPLACE: link() refuses an existing target just the same.
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
  if (errno == EEXIST) return false;
  if (pathExists(to)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Codes that say the file itself is damaged or not ours, as opposed to busy, full or read-only.
bool isDamage(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

void checkIntegrity(SqliteConnection& conn) {
  SqliteStatement check(conn, "PRAGMA integrity_check");
  std::string verdict = check.step() ? check.columnText(0) : std::string("no answer");
  if (verdict != "ok") throw SqliteError(SQLITE_CORRUPT, "integrity check failed: " + verdict);
}

void chooseJournal(SqliteConnection& conn) {
  SqliteStatement mode(conn, "PRAGMA journal_mode = WAL");
  std::string chosen = mode.step() ? mode.columnText(0) : std::string();
  mode = SqliteStatement();
  // A SIGKILL never breaks a commit in any mode: SQLite's writes sit in the OS cache, and the
  // WAL (or rollback journal) makes each transaction all-or-none on the next open. The sync
  // level only matters for power loss. WAL with NORMAL stays consistent there too (it may
  // lose the last frames' commits) and costs no fsync per commit, which matters because we
  // commit at the end of every frame that wrote. Without WAL, NORMAL can corrupt on power
  // loss, so the rollback journal gets FULL.
  conn.exec(chosen == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
}

}  // namespace

SqliteConnection::~SqliteConnection() { close(); }

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : db_(other.db_) {
  other.db_ = nullptr;
}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

void SqliteConnection::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteConnection::exec(const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(rc, text);
  }
}

std::string SqliteConnection::errorMessage() const { return db_ ? sqlite3_errmsg(db_) : "not open"; }

SqliteConnection SqliteConnection::openFile(const std::string& path) {
  SqliteConnection conn;
  int rc = sqlite3_open_v2(path.c_str(), &conn.db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = conn.db_ ? sqlite3_errmsg(conn.db_) : sqlite3_errstr(rc);
    throw SqliteError(rc, text);
  }
  sqlite3_extended_result_codes(conn.db_, 1);
  // Two game processes on one data folder wait briefly for each other instead of failing.
  sqlite3_busy_timeout(conn.db_, 1000);
  return conn;
}

SqliteConnection SqliteConnection::openStore(const std::string& path,
                                             const std::function<Schema(SqliteConnection&)>& schema,
                                             const LogFunction& log) {
  auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    SqliteConnection conn;
    try {
      conn = openFile(path);
      checkIntegrity(conn);
      chooseJournal(conn);
      if (schema(conn) == Schema::Foreign) throw SqliteError(SQLITE_NOTADB, "tables of another program");
      return conn;
    } catch (const SqliteError& e) {
      conn.close();
      bool unreadable = pathExists(path) && (isDamage(e.code) || ::access(path.c_str(), R_OK) != 0);
      if (attempt == 0 && unreadable) {
        std::string moved = moveAside(path);
        if (!moved.empty()) {
          say("Store " + path + " is unreadable (" + e.what() + "); moved aside to " + moved +
              ", starting a fresh one");
          continue;
        }
        say("Store " + path + " is unreadable (" + e.what() + ") and could not be moved aside; not using it");
        return {};
      }
      say("Store " + path + " unavailable: " + e.what());
      return {};
    }
  }
  return {};
}

std::string SqliteConnection::moveAside(const std::string& path) {
  for (int n = 1; n < 100000; ++n) {
    std::string target = path + ".corrupt-" + std::to_string(n);
    if (pathExists(target) || pathExists(target + "-wal") || pathExists(target + "-shm") ||
        pathExists(target + "-journal")) {
      continue;
    }
    if (!renameNoReplace(path, target)) {
      if (errno == EEXIST) continue;
      return "";
    }
    // A stale WAL or journal left beside the new store would be replayed into it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      if (pathExists(path + suffix)) renameNoReplace(path + suffix, target + suffix);
    }
    return target;
  }
  return "";
}

}  // namespace platform
