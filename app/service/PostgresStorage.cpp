// The shared engine: PostgreSQL over libpq, for several service processes on
// one database. Each process keeps a small pool of connections; nothing the
// API answers lives only in a process.
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "Engines.h"

namespace service {
namespace {

constexpr int kAttempts = 30;
// Advisory lock keys: one for migrations, one class for tree nodes.
constexpr const char* kMigrationLock = "SELECT pg_advisory_lock(5642546900000001)";
constexpr const char* kMigrationUnlock = "SELECT pg_advisory_unlock(5642546900000001)";
constexpr const char* kNodeLockClass = "1447383636";

// The database aborted the transaction for a conflict; running it again is safe.
struct ConflictError : DatabaseError {
  using DatabaseError::DatabaseError;
};

std::string firstLine(const char* message) {
  std::string text = message ? message : "";
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

class Connection final : public Sql {
 public:
  Connection(const std::string& url, const std::string& shown, long long statementTimeoutMs)
      : conn_(PQconnectdb(url.c_str())) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
      throw DatabaseError("cannot connect to " + shown + ": " +
                          (conn_ ? firstLine(PQerrorMessage(conn_)) : "out of memory"));
    PQsetClientEncoding(conn_, "UTF8");
    // Text compares byte by byte whatever the database's locale: the tree's
    // key ranges rely on it (the columns say COLLATE "C" as well).
    run("SET client_min_messages = warning");
    // A statement stuck behind a lock or a runaway plan gives its worker back.
    run("SET statement_timeout = " + std::to_string(std::max(0LL, statementTimeoutMs)));
  }
  ~Connection() override { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool healthy() { return PQstatus(conn_) == CONNECTION_OK; }
  bool reset() {
    PQreset(conn_);
    return healthy();
  }

  std::vector<SqlRow> query(const std::string& sql, const SqlParams& params) override {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& p : params) {
      values.push_back(p ? p->c_str() : nullptr);
      lengths.push_back(p ? static_cast<int>(p->size()) : 0);
    }
    PGresult* res = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                 lengths.data(), nullptr, 0);
    std::unique_ptr<PGresult, void (*)(PGresult*)> owner(res, PQclear);
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
      const std::string why = firstLine(res ? PQresultErrorMessage(res) : PQerrorMessage(conn_));
      const std::string code = state ? state : "";
      // 40001 serialization failure, 40P01 deadlock: the server rolled the transaction back.
      if (code == "40001" || code == "40P01") throw ConflictError(why);
      throw DatabaseError(why.empty() ? firstLine(PQerrorMessage(conn_)) : why);
    }
    std::vector<SqlRow> rows;
    const int n = PQntuples(res), columns = PQnfields(res);
    rows.reserve(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
      SqlRow row;
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(res, r, c))
          row.emplace_back(std::nullopt);
        else
          row.emplace_back(std::string(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c))));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  bool concurrentWriters() const override { return true; }

  // Ancestors share-locked top down, then the node itself: every writer takes
  // its locks along one root-to-node chain, so no two wait for each other in a circle.
  void lockNodes(const std::string& key, const std::vector<std::string>& above) override {
    std::string sql = "SELECT ";
    SqlParams params;
    for (const auto& a : above) {
      params.push_back(a);
      sql += "pg_advisory_xact_lock_shared(" + std::string(kNodeLockClass) + ", hashtext($" +
             std::to_string(params.size()) + ")), ";
    }
    params.push_back(key);
    sql += "pg_advisory_xact_lock(" + std::string(kNodeLockClass) + ", hashtext($" +
           std::to_string(params.size()) + "))";
    run(sql, params);
  }

 private:
  PGconn* conn_;
};

class PostgresStorage final : public Storage {
 public:
  PostgresStorage(const std::string& url, const StorageSettings& settings)
      : url_(url), shown_(maskedLocation(url)), settings_(settings) {
    auto first = std::make_unique<Connection>(url_, shown_, settings_.statementTimeoutMs);
    // Several processes may start at once on an empty database: one migrates, the others wait.
    first->run(kMigrationLock);
    idle_.push_back(std::move(first));
    open_ = 1;
    try {
      migrateSchema(*this, true);
    } catch (...) {
      try {
        idle_.front()->run(kMigrationUnlock);
      } catch (const DatabaseError&) {
        // The lock goes with the connection anyway.
      }
      throw;
    }
    idle_.front()->run(kMigrationUnlock);
  }

  void write(const std::function<void(Sql&)>& work) override {
    transaction("BEGIN ISOLATION LEVEL READ COMMITTED", work);
  }
  void read(const std::function<void(Sql&)>& work) override {
    transaction("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", work);
  }
  const char* engine() const override { return "postgresql"; }

 private:
  void transaction(const char* begin, const std::function<void(Sql&)>& work) {
    thread_local std::minstd_rand jitter(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
      Lease lease(*this);
      Connection& c = lease.get();
      try {
        try {
          c.run(begin);
        } catch (const DatabaseError&) {
          // A pooled connection the server dropped (a restart): nothing was done yet, so once more on a new
          // one.
          if (attempt > 1 || c.healthy() || !c.reset()) throw;
          ++storageCounters().retries;
          continue;
        }
        try {
          work(c);
        } catch (...) {
          try {
            if (c.healthy()) c.run("ROLLBACK");
          } catch (const DatabaseError&) {
            // The transaction is over either way.
          }
          throw;
        }
        try {
          c.run("COMMIT");
        } catch (const ConflictError&) {
          throw;  // rolled back by the server: safe to run again
        } catch (const DatabaseError& e) {
          // The link may have dropped after the server committed: never run it twice.
          throw DatabaseError(std::string("commit failed, outcome unknown: ") + e.what());
        }
        return;
      } catch (const ConflictError&) {
        if (attempt >= kAttempts) throw DatabaseError("gave up after repeated conflicts with other writers");
        ++storageCounters().retries;
        std::this_thread::sleep_for(
            std::chrono::microseconds(jitter() % (500u * static_cast<unsigned>(attempt))));
      }
    }
  }

  // A connection from the pool for one transaction; a broken one is reopened.
  class Lease {
   public:
    explicit Lease(PostgresStorage& owner) : owner_(owner), conn_(owner.take()) {}
    ~Lease() { owner_.give(std::move(conn_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& get() { return *conn_; }

   private:
    PostgresStorage& owner_;
    std::unique_ptr<Connection> conn_;
  };

  std::unique_ptr<Connection> take() {
    std::unique_lock guard(mutex_);
    ready_.wait(guard, [&] { return !idle_.empty() || open_ < std::max<size_t>(1, settings_.connections); });
    std::unique_ptr<Connection> conn;
    if (!idle_.empty()) {
      conn = std::move(idle_.back());
      idle_.pop_back();
    } else {
      ++open_;
      guard.unlock();
      try {
        return std::make_unique<Connection>(url_, shown_, settings_.statementTimeoutMs);
      } catch (...) {
        std::lock_guard again(mutex_);
        --open_;
        ready_.notify_one();
        throw;
      }
    }
    guard.unlock();
    if (!conn->healthy() && !conn->reset()) {
      give(std::move(conn));
      throw DatabaseError("lost the connection to " + shown_);
    }
    return conn;
  }

  void give(std::unique_ptr<Connection> conn) {
    std::lock_guard guard(mutex_);
    if (conn) idle_.push_back(std::move(conn));
    ready_.notify_one();
  }

  const std::string url_;
  const std::string shown_;
  const StorageSettings settings_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t open_ = 0;
};

}  // namespace

std::unique_ptr<Storage> openPostgres(const std::string& url, const StorageSettings& settings) {
  return std::make_unique<PostgresStorage>(url, settings);
}

}  // namespace service
