// The embedded engine: SQLite in write-ahead-log mode. Writes to a file from every worker thread
// meet in one queue; whichever writer finds no commit under way takes everything queued and runs
// it in one transaction, each piece under a savepoint of its own, and one fsync makes them all
// durable. No writer returns before its commit is on disk. Reads run beside the writes on
// connections of their own. An in-memory database has a single connection: reads and writes take
// turns on it, each in a transaction of its own, with nothing to sync and so nothing to group.
#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "Engines.h"
#include "Spin.h"

namespace service {
namespace {

constexpr size_t kMostPerCommit = 256;
constexpr size_t kReaders = 4;

// The stores number parameters $1, $2...; SQLite's own spelling is ?1, ?2...
std::string sqliteSpelling(const std::string& sql) {
  std::string out = sql;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
  }
  return out;
}

// Statements are kept prepared, one per distinct text: parsing and planning cost more than
// running most of what the stores ask. When that many texts are kept, they all go and the
// ones in use come back (multi-row inserts differ in their row count).
constexpr size_t kMostStatements = 256;

class Connection final : public Sql {
 public:
  explicit Connection(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DatabaseError("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
  }
  ~Connection() override {
    forgetStatements();
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const char* sql) { (void)query(sql, {}); }
  void quietly(const char* sql) noexcept {
    try {
      exec(sql);
    } catch (const DatabaseError&) {
      // Rolling back what the failure already ended: nothing is left to do.
    }
  }

  std::vector<SqlRow> query(const std::string& sql, const SqlParams& params) override {
    Statement statement = prepare(sql);
    sqlite3_stmt* stmt = statement.get();
    for (size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      const int rc = params[i] ? sqlite3_bind_text(stmt, index, params[i]->data(),
                                                   static_cast<int>(params[i]->size()), SQLITE_STATIC)
                               : sqlite3_bind_null(stmt, index);
      if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db_));
    }
    std::vector<SqlRow> rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) return rows;
      if (rc != SQLITE_ROW) throw DatabaseError(sqlite3_errmsg(db_));
      SqlRow row;
      const int n = sqlite3_column_count(stmt);
      row.reserve(static_cast<size_t>(n));
      for (int c = 0; c < n; ++c) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        if (data)
          row.emplace_back(std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
        else
          row.emplace_back(std::nullopt);
      }
      rows.push_back(std::move(row));
    }
  }

  void lockNodes(const std::string&, const std::vector<std::string>&) override {
    // BEGIN IMMEDIATE already made this the only writer.
  }

 private:
  // A kept statement in use: reset and unbound when done with (the bound values are the caller's).
  class Statement {
   public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Statement() {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

   private:
    sqlite3_stmt* stmt_;
  };

  Statement prepare(const std::string& sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return Statement(it->second);
    // No statement is in use here: one query runs to its end before the next is prepared.
    if (statements_.size() >= kMostStatements) forgetStatements();
    sqlite3_stmt* stmt = nullptr;
    const std::string text = sqliteSpelling(sql);
    if (sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      throw DatabaseError(sqlite3_errmsg(db_));
    }
    if (!stmt) throw DatabaseError("empty statement");
    statements_.emplace(sql, stmt);
    return Statement(stmt);
  }

  void forgetStatements() {
    for (auto& [text, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& path)
      : path_(path), file_(path != ":memory:" && !path.empty()), writer_(path) {
    try {
      // Touching the schema is what reveals a file that is not a database (or one too new,
      // which must stay as it is); BEGIN IMMEDIATE keeps a second process out meanwhile.
      migrateSchema(*this, false);
      if (file_) {
        // Each commit is synced before it is answered; the log lets reads go on meanwhile.
        writer_.exec("PRAGMA journal_mode = WAL");
        writer_.exec("PRAGMA synchronous = FULL");
      }
    } catch (const DatabaseError& e) {
      throw DatabaseError(path + ": " + e.what());
    }
  }

  void write(const std::function<void(Sql&)>& work) override {
    if (!file_) {
      // Nothing to sync: grouping would only add hand-overs between threads.
      std::lock_guard guard(writerMutex_);
      run(writer_, "BEGIN IMMEDIATE", work);
      return;
    }
    Pending mine{&work, nullptr, false};
    std::unique_lock guard(queueMutex_);
    queue_.push_back(&mine);
    while (!mine.done) {
      if (committing_) {
        committed_.wait(guard);
        continue;
      }
      committing_ = true;
      std::vector<Pending*> group;
      while (!queue_.empty() && group.size() < kMostPerCommit) {
        group.push_back(queue_.front());
        queue_.pop_front();
      }
      guard.unlock();
      commitGroup(group);
      guard.lock();
      committing_ = false;
      for (Pending* p : group) p->done = true;
      committed_.notify_all();
    }
    if (mine.error) std::rethrow_exception(mine.error);
  }

  void read(const std::function<void(Sql&)>& work) override {
    if (!file_) {
      // One in-memory database, one connection: reads queue with the writes.
      std::lock_guard guard(writerMutex_);
      run(writer_, "BEGIN", work);
      return;
    }
    std::unique_ptr<Connection> reader = takeReader();
    try {
      run(*reader, "BEGIN", work);
    } catch (...) {
      giveReader(std::move(reader));
      throw;
    }
    giveReader(std::move(reader));
  }

  const char* engine() const override { return "sqlite"; }

 private:
  struct Pending {
    const std::function<void(Sql&)>* work;
    std::exception_ptr error;
    bool done;
  };

  static void run(Connection& c, const char* begin, const std::function<void(Sql&)>& work) {
    c.exec(begin);
    try {
      work(c);
      c.exec("COMMIT");
    } catch (...) {
      // A failed statement may already have ended the transaction.
      c.quietly("ROLLBACK");
      throw;
    }
  }

  // One transaction for the group; a piece that fails is rolled back alone and told so.
  void commitGroup(const std::vector<Pending*>& group) {
    std::lock_guard guard(writerMutex_);
    try {
      writer_.exec("BEGIN IMMEDIATE");
    } catch (...) {
      for (Pending* p : group) p->error = std::current_exception();
      return;
    }
    for (Pending* p : group) {
      try {
        writer_.exec("SAVEPOINT piece");
      } catch (...) {
        p->error = std::current_exception();
        continue;
      }
      try {
        (*p->work)(writer_);
        writer_.exec("RELEASE piece");
      } catch (...) {
        p->error = std::current_exception();
        writer_.quietly("ROLLBACK TO piece");
        writer_.quietly("RELEASE piece");
      }
    }
    try {
      writer_.exec("COMMIT");
    } catch (const DatabaseError& e) {
      writer_.quietly("ROLLBACK");
      // Nothing of the group is stored: every piece fails, the ones that ran as well.
      const auto failure = std::make_exception_ptr(DatabaseError(std::string("commit failed: ") + e.what()));
      for (Pending* p : group) p->error = failure;
    }
  }

  std::unique_ptr<Connection> takeReader() {
    std::unique_lock guard(readerMutex_);
    readerFree_.wait(guard, [&] { return !readers_.empty() || openReaders_ < kReaders; });
    if (!readers_.empty()) {
      auto c = std::move(readers_.back());
      readers_.pop_back();
      return c;
    }
    ++openReaders_;
    guard.unlock();
    try {
      return std::make_unique<Connection>(path_);
    } catch (...) {
      std::lock_guard again(readerMutex_);
      --openReaders_;
      readerFree_.notify_one();
      throw;
    }
  }

  void giveReader(std::unique_ptr<Connection> c) {
    std::lock_guard guard(readerMutex_);
    readers_.push_back(std::move(c));
    readerFree_.notify_one();
  }

  const std::string path_;
  const bool file_;
  Connection writer_;
  BusyLock writerMutex_;  // held for microseconds by one worker after another

  std::mutex queueMutex_;
  std::condition_variable committed_;
  std::deque<Pending*> queue_;
  bool committing_ = false;

  std::mutex readerMutex_;
  std::condition_variable readerFree_;
  std::vector<std::unique_ptr<Connection>> readers_;
  size_t openReaders_ = 0;
};

}  // namespace

std::unique_ptr<Storage> openSqlite(const std::string& path) { return std::make_unique<SqliteStorage>(path); }

}  // namespace service
