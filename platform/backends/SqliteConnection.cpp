#include "platform/backends/SqliteConnection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/backends/SqliteStatement.h"

namespace platform {

namespace {

StoreStepHook stepHook = nullptr;

bool isPermissionError(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY; }

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why reading the file fails, in the operating system's words; "" when it can be read.
std::string readRefusal(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return "";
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

// "file:" URIs keep '?' and '#' for themselves, and '%' for escapes.
std::string uriOf(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

// A store that exists but cannot be written: read it if possible, change nothing.
OpenedStore openUnwritable(const std::string& path, const std::string& refusal,
                           const SqliteConnection::SchemaCheck& schema, const LogFunction& log,
                           const SqliteConnection::Salvage& salvage) {
  auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  OpenedStore out;
  out.readOnly = true;
  out.problem = refusal;
  try {
    SqliteConnection conn = SqliteConnection::openReadOnly(path);
    try {
      conn.checkIntegrity();
    } catch (const SqliteError& e) {
      if (!SqliteConnection::isDamage(e.code)) throw;
      out.damaged = true;
      if (salvage) salvage(conn);
      say("Store " + path + " is damaged (" + e.what() + ") and cannot be written (" + refusal +
          "); it is left as it is");
      return out;
    }
    if (schema(conn, false) == SqliteConnection::Schema::Foreign) {
      say("Store " + path + " holds tables of another program and cannot be written (" + refusal +
          "); it is left as it is and progress is kept in memory");
      return out;
    }
    say("Store " + path + " cannot be written (" + refusal +
        "): progress is shown, but nothing new is saved until that is fixed");
    out.db = std::move(conn);
  } catch (const SqliteError& e) {
    std::string why = readRefusal(path);
    if (why.empty()) why = e.what();
    out.problem = why;
    say("Store " + path + " cannot be read (" + why +
        "); it is left as it is and progress is kept in memory");
  }
  return out;
}

}  // namespace

void setStoreStepHook(StoreStepHook hook) { stepHook = hook; }

void storeStep(const char* step) {
  if (stepHook) stepHook(step);
}

// Never replaces an existing file: a moved-aside store must never be lost.
bool SqliteConnection::renameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE  // Linux's; a browser's file system has only what follows
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // Filesystems without RENAME_NOREPLACE: link() refuses an existing target just the same.
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
  if (errno == EEXIST) return false;
  if (exists(to)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

long long SqliteConnection::fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool SqliteConnection::isWalFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  unsigned char header[20] = {};
  const bool read = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  ::close(fd);
  // The write and read format versions, 2 for WAL, after the 16-byte magic string.
  return read && std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2 && header[19] == 2;
}

bool SqliteConnection::isBusy(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool SqliteConnection::isNoSpace(const SqliteError& e) {
  return (e.code & 0xff) == SQLITE_FULL || e.sysErrno == ENOSPC || e.sysErrno == EDQUOT;
}

bool SqliteConnection::exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool SqliteConnection::isDamage(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

std::string SqliteConnection::writeRefusal(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return isPermissionError(errno) ? std::strerror(errno) : "";
  ::close(fd);
  // The journal and its index are files beside the store. AT_EACCESS asks with the rights
  // the process really has, not those of its real user.
  std::string folder = folderOf(path);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0 && isPermissionError(errno))
    return "folder " + folder + ": " + std::strerror(errno);
  return "";
}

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
    throw SqliteError(rc, text, sqlite3_system_errno(db_));
  }
}

void SqliteConnection::checkIntegrity() {
  SqliteStatement check(*this, "PRAGMA integrity_check");
  std::string verdict = check.step() ? check.columnText(0) : std::string("no answer");
  if (verdict == "ok") return;
  // The verdict can list every cell of a damaged page; the first findings make a log line.
  for (char& c : verdict) {
    if (c == '\n') c = ';';
  }
  if (verdict.size() > 160) verdict = verdict.substr(0, 160) + "...";
  throw SqliteError(SQLITE_CORRUPT, "integrity check failed: " + verdict);
}

std::string SqliteConnection::errorMessage() const { return db_ ? sqlite3_errmsg(db_) : "not open"; }

void SqliteConnection::checkpointOnClose(bool on) {
  if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 0 : 1, nullptr);
}

void SqliteConnection::copyTo(SqliteConnection& target) {
  sqlite3_backup* backup = sqlite3_backup_init(target.db_, "main", db_, "main");
  if (!backup) throw SqliteError(sqlite3_extended_errcode(target.db_), target.errorMessage());
  int rc = sqlite3_backup_step(backup, -1);
  int finished = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw SqliteError(rc, sqlite3_errstr(rc));
  if (finished != SQLITE_OK) throw SqliteError(finished, target.errorMessage());
}

SqliteConnection SqliteConnection::openWith(const std::string& name, int flags) {
  // SQLite would otherwise give every page cache, a statement's short-lived temporary index among
  // them, one bulk allocation of twenty pages up front: at the heap's top, handed back to the
  // system on free and asked for again by the next statement, two system calls and a run of fresh
  // page faults each time. Pages taken one by one come from the heap's free lists instead. Only
  // possible before SQLite starts; if something else started it first, the default stays.
  [[maybe_unused]] static const int pageCacheSet = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
  SqliteConnection conn;
  int rc = sqlite3_open_v2(name.c_str(), &conn.db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = conn.db_ ? sqlite3_errmsg(conn.db_) : sqlite3_errstr(rc);
    int os = conn.db_ ? sqlite3_system_errno(conn.db_) : 0;
    if (os) text += std::string(": ") + std::strerror(os);
    throw SqliteError(rc, text, os);
  }
  sqlite3_extended_result_codes(conn.db_, 1);
  // Two game processes on one data folder wait briefly for each other instead of failing.
  sqlite3_busy_timeout(conn.db_, 1000);
  return conn;
}

SqliteConnection SqliteConnection::openFile(const std::string& path, bool alone) {
  SqliteConnection conn = openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  // Before the first read, or SQLite maps the -shm index anyway.
  if (alone) conn.exec("PRAGMA locking_mode = EXCLUSIVE");
  return conn;
}

SqliteConnection SqliteConnection::openReadOnly(const std::string& path) {
  // With no journal beside it (or an empty one, as a failed open on a full disk leaves) the file
  // alone is the whole store, and reading it as immutable creates nothing next to it (a WAL store
  // otherwise wants its index file). With a journal, SQLite has to read that too.
  const bool journal = fileSize(path + "-wal") > 0 || exists(path + "-journal");
  SqliteConnection conn =
      openWith(uriOf(path, journal ? "mode=ro" : "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  // Opening is lazy; the first read is what finds out whether the file can be read.
  SqliteStatement first(conn, "SELECT count(*) FROM sqlite_schema");
  first.step();
  return conn;
}

SqliteConnection SqliteConnection::openMainFileAlone(const std::string& path) {
  // An immutable file is read as a temporary one: no lock, no journal, nothing created beside it.
  SqliteConnection conn = openWith(uriOf(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  SqliteStatement first(conn, "SELECT count(*) FROM sqlite_schema");
  first.step();
  return conn;
}

OpenedStore SqliteConnection::openStore(const std::string& path, const SchemaCheck& schema,
                                        const LogFunction& log, const Salvage& salvage, bool moveDamaged) {
  auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  if (exists(path)) {
    std::string refusal = writeRefusal(path);
    if (!refusal.empty()) return openUnwritable(path, refusal, schema, log, salvage);
  }
  OpenedStore out;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  bool waited = false;
  for (int attempt = 0; attempt < 2;) {
    SqliteConnection conn;
    try {
      conn = openFile(path, out.alone);
      // Until the caller has judged it, a store leaves its journal on disk as it found it.
      conn.checkpointOnClose(false);
      conn.checkIntegrity();
      chooseJournal(conn);
      if (schema(conn, true) == Schema::Foreign)
        throw SqliteError(SQLITE_NOTADB, "tables of another program");
      out.db = std::move(conn);
      if (waited) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        say("Store " + path + " opened after waiting " + std::to_string(ms) + " ms for another program");
      }
      if (out.alone)
        say("Store " + path +
            ": no space left on the device; its progress is shown and commits wait for "
            "space (until the game quits, it holds the store alone)");
      return out;
    } catch (const SqliteError& e) {
      conn.close();
      if (isBusy(e.code)) {
        // Another process holds the store (a second game, a backup tool): it is not unreadable.
        if (Clock::now() - started < std::chrono::seconds(kBusyWaitSeconds)) {
          if (!waited) say("Store " + path + " is held by another program; waiting for it");
          waited = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          continue;
        }
        out.busy = true;
        out.problem = e.what();
        say("Store " + path + " stayed busy for " + std::to_string(kBusyWaitSeconds) + " s (" + e.what() +
            "); it is left as it is, and this session's progress is kept in memory");
        return out;
      }
      if (isNoSpace(e) && !out.alone && exists(path)) {
        // Without space for the journal's index file: the index in memory reads the store all the same.
        out.alone = true;
        continue;
      }
      if (attempt == 0 && exists(path) && isDamage(e.code)) {
        ++attempt;
        if (salvage) {
          // Read through its journal, as the store was last seen.
          try {
            SqliteConnection damaged = openFile(path, out.alone);
            damaged.checkpointOnClose(false);
            salvage(damaged);
          } catch (const SqliteError&) {
            // Nothing reads: the salvage finds nothing.
          }
        }
        out.damaged = true;
        out.problem = e.what();
        if (!moveDamaged) return out;
        out.movedTo = moveAside(path);
        if (!out.movedTo.empty()) {
          say("Store " + path + " is unreadable (" + e.what() + "); moved aside to " + out.movedTo +
              ", starting a fresh one");
          continue;
        }
        say("Store " + path + " is unreadable (" + e.what() + ") and could not be moved aside; not using it");
        return out;
      }
      // Found only now that the store cannot be written (say its journal cannot be created):
      // it is still nobody's to move.
      if (exists(path) && !isDamage(e.code) && !out.damaged)
        return openUnwritable(path, e.what(), schema, log, salvage);
      say("Store " + path + " unavailable: " + e.what());
      return out;
    }
  }
  return out;
}

std::string SqliteConnection::moveAside(const std::string& path) {
  static const char* const kCompanions[] = {"-wal", "-shm", "-journal"};
  const bool main = exists(path);
  for (int n = 1; n < 100000; ++n) {
    std::string target = path + ".corrupt-" + std::to_string(n);
    // A slot holding companions but no store is where a move cut short sent them: the store joins them.
    bool free = !(main && exists(target));
    for (const char* suffix : kCompanions) {
      if (exists(target + suffix) && exists(path + suffix)) free = false;
    }
    if (!free) continue;
    // Companions first: a WAL left beside a new store would be replayed into it.
    for (const char* suffix : kCompanions) {
      if (!exists(path + suffix)) continue;
      storeStep("move-aside-companion");
      if (!renameNoReplace(path + suffix, target + suffix)) return "";
    }
    if (main) {
      storeStep("move-aside-main");
      if (!renameNoReplace(path, target)) {
        if (errno == EEXIST) continue;
        return "";
      }
    }
    return target;
  }
  return "";
}

SqliteTransaction::SqliteTransaction(SqliteConnection& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  if (done_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (...) {
    // SQLite may already have rolled back on its own (a full disk, for one); a destructor
    // lets nothing out.
  }
}

void SqliteTransaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace platform
