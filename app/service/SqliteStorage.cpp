// The embedded engine: one SQLite connection shared by the worker threads.
// Every use holds the connection's lock, so a write and the reads around it
// never interleave; other processes on the same file wait for its lock.
#include <sqlite3.h>

#include <mutex>

#include "Engines.h"

namespace service {
namespace {

// The stores number parameters $1, $2...; SQLite's own spelling is ?1, ?2...
std::string sqliteSpelling(const std::string& sql) {
  std::string out = sql;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
  }
  return out;
}

class SqliteStorage final : public Storage, private Sql {
 public:
  explicit SqliteStorage(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DatabaseError("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 2000);
    try {
      // Touching the schema is what reveals a file that is not a database;
      // BEGIN IMMEDIATE keeps a second process out until the schema is done.
      migrateSchema(*this, false);
    } catch (const DatabaseError& e) {
      sqlite3_close(db_);
      throw DatabaseError(path + ": " + e.what());
    }
  }
  ~SqliteStorage() override { sqlite3_close(db_); }

  void write(const std::function<void(Sql&)>& work) override { transaction("BEGIN IMMEDIATE", work); }
  void read(const std::function<void(Sql&)>& work) override { transaction("BEGIN", work); }
  const char* engine() const override { return "sqlite"; }

 private:
  void transaction(const char* begin, const std::function<void(Sql&)>& work) {
    std::lock_guard guard(mutex_);
    exec(begin);
    try {
      work(*this);
      exec("COMMIT");
    } catch (...) {
      // A failed statement may already have ended the transaction.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string why = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw DatabaseError(why);
    }
  }

  std::vector<SqlRow> query(const std::string& sql, const SqlParams& params) override {
    sqlite3_stmt* stmt = nullptr;
    const std::string text = sqliteSpelling(sql);
    if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK)
      throw DatabaseError(sqlite3_errmsg(db_));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(stmt, sqlite3_finalize);
    for (size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      const int rc = params[i] ? sqlite3_bind_text(stmt, index, params[i]->data(),
                                                   static_cast<int>(params[i]->size()), SQLITE_TRANSIENT)
                               : sqlite3_bind_null(stmt, index);
      if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db_));
    }
    std::vector<SqlRow> rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) return rows;
      if (rc != SQLITE_ROW) throw DatabaseError(sqlite3_errmsg(db_));
      SqlRow row;
      for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c) {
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

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Storage> openSqlite(const std::string& path) { return std::make_unique<SqliteStorage>(path); }

}  // namespace service
