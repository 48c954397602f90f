// The shared engine: PostgreSQL over libpq, for several service processes on
// one database. Each process keeps a small pool of connections; nothing the
// API answers lives only in a process.
#include <libpq-fe.h>
#include <poll.h>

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

// The server ended the link before it began the transaction (a restart, an administrator): nothing
// of it was done, so it may run again on a new connection.
struct NotStartedError : DatabaseError {
  using DatabaseError::DatabaseError;
};

std::string firstLine(const char* message) {
  std::string text = message ? message : "";
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

// What one round trip brought back: the last statement's rows, and the first failure if any.
struct Synced {
  std::vector<SqlRow> rows;
  int failed = -1;  // which of the statements sent since the last sync failed first; -1 none
  std::string code, why;
  bool lost = false;        // the link went down before every answer was read
  bool notStarted = false;  // the transaction's BEGIN itself was refused by a link going down
};

[[noreturn]] void raise(const Synced& s) {
  // 40001 serialization failure, 40P01 deadlock: the server rolled the transaction back.
  if (s.code == "40001" || s.code == "40P01") throw ConflictError(s.why);
  if (s.notStarted) throw NotStartedError(s.why);
  throw DatabaseError(s.why);
}

std::vector<SqlRow> rowsOf(const PGresult* res) {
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

// A connection in libpq's pipeline mode: statements whose rows are not wanted are sent on at once,
// and the server's answers to all of them are read in the round trip of the next query or the
// commit. A transaction of plain writes costs one round trip, however many statements it has.
class Connection final : public Sql {
 public:
  Connection(const std::string& url, const std::string& shown, long long statementTimeoutMs)
      : conn_(PQconnectdb(url.c_str())), shown_(shown), statementTimeoutMs_(statementTimeoutMs) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
      throw DatabaseError("cannot connect to " + shown + ": " +
                          (conn_ ? firstLine(PQerrorMessage(conn_)) : "out of memory"));
    prepare();
  }
  ~Connection() override { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Whether the link still stands. An idle connection has nothing to read: anything there is the
  // server saying goodbye (a restart, an administrator), read here without a round trip.
  bool healthy() {
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    if (unsynced_ == 0) {
      pollfd p{PQsocket(conn_), POLLIN, 0};
      if (poll(&p, 1, 0) > 0 && (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK)) return false;
    }
    return true;
  }
  bool reset() {
    PQreset(conn_);
    unsynced_ = 0;
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    try {
      prepare();
    } catch (const DatabaseError&) {
      return false;
    }
    return true;
  }

  // The first statement of a transaction, sent like the rest.
  void begin(const char* sql) {
    send(sql, {});
    beginUnread_ = true;
  }

  using Sql::run;
  void run(const std::string& sql, const SqlParams& params) override {
    send(sql, params);
    // A long run of answers unread would fill the socket's buffers both ways and stall both ends.
    if (unsynced_ >= kMostUnsynced) {
      const Synced s = sync();
      if (s.failed >= 0) raise(s);
    }
  }

  std::vector<SqlRow> query(const std::string& sql, const SqlParams& params) override {
    send(sql, params);
    Synced s = sync();
    if (s.failed >= 0) raise(s);
    return std::move(s.rows);
  }

  // COMMIT in the same round trip as the statements still unanswered. A failure of one of those
  // means the server rolled the transaction back; a failed COMMIT, or a link lost once it was
  // sent, leaves the outcome unknown.
  void commit() {
    send("COMMIT", {});
    const int commitAt = unsynced_ - 1;
    const Synced s = sync();
    if (s.failed < 0) return;
    if (s.failed < commitAt && !s.lost) {
      // The COMMIT was skipped with the rest: the transaction still waits, aborted, for its end.
      rollback();
      raise(s);
    }
    if (s.code == "40001" || s.code == "40P01") throw ConflictError(s.why);
    if (s.notStarted) throw NotStartedError(s.why);
    throw DatabaseError("commit failed, outcome unknown: " + s.why);
  }

  // Ends a transaction that failed on the way: whatever is unanswered is read and dropped first.
  void rollback() {
    try {
      if (unsynced_ > 0) (void)sync();
      if (healthy()) (void)query("ROLLBACK", {});
    } catch (const DatabaseError&) {
      // The transaction is over either way.
    }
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
  static constexpr int kMostUnsynced = 256;

  void prepare() {
    PQsetClientEncoding(conn_, "UTF8");
    if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF && !PQenterPipelineMode(conn_))
      throw DatabaseError("cannot send statements in a pipeline to " + shown_);
    // Text compares byte by byte whatever the database's locale: the tree's
    // key ranges rely on it (the columns say COLLATE "C" as well).
    run("SET client_min_messages = warning");
    // A statement stuck behind a lock or a runaway plan gives its worker back.
    (void)query("SET statement_timeout = " + std::to_string(std::max(0LL, statementTimeoutMs_)), {});
  }

  void send(const std::string& sql, const SqlParams& params) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(params.size());
    lengths.reserve(params.size());
    for (const auto& p : params) {
      values.push_back(p ? p->c_str() : nullptr);
      lengths.push_back(p ? static_cast<int>(p->size()) : 0);
    }
    if (!PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                           lengths.data(), nullptr, 0))
      throw DatabaseError("lost the connection to " + shown_ + ": " + firstLine(PQerrorMessage(conn_)));
    ++unsynced_;
  }

  // Asks for every answer still owed and reads them all.
  Synced sync() {
    Synced out;
    const int owed = unsynced_;
    const bool beginFirst = beginUnread_;
    unsynced_ = 0;
    beginUnread_ = false;
    auto lose = [&](int at) {
      out.lost = true;
      if (out.failed < 0) {
        out.failed = at;
        out.why = "lost the connection to " + shown_ + ": " + firstLine(PQerrorMessage(conn_));
      }
    };
    if (!PQpipelineSync(conn_)) {
      lose(0);
      return out;
    }
    for (int i = 0; i < owed; ++i) {
      bool answered = false;
      while (PGresult* res = PQgetResult(conn_)) {
        std::unique_ptr<PGresult, void (*)(PGresult*)> owner(res, PQclear);
        answered = true;
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
          if (i == owed - 1) out.rows = rowsOf(res);
        } else if (status != PGRES_PIPELINE_ABORTED && out.failed < 0) {
          out.failed = i;
          const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
          out.code = state ? state : "";
          out.why = firstLine(PQresultErrorMessage(res));
          if (out.why.empty()) out.why = firstLine(PQerrorMessage(conn_));
        }
        if (PQstatus(conn_) != CONNECTION_OK) break;
      }
      if (!answered || PQstatus(conn_) != CONNECTION_OK) {
        lose(i);
        markNotStarted(out, beginFirst, conn_);
        return out;
      }
    }
    PGresult* end = PQgetResult(conn_);
    const bool synced = end && PQresultStatus(end) == PGRES_PIPELINE_SYNC;
    PQclear(end);
    if (!synced) lose(owed);
    markNotStarted(out, beginFirst, conn_);
    return out;
  }

  // Only an error the server sent in answer to the BEGIN, on a link it then closed, says for certain
  // that nothing after it ran (class 57: the server or an administrator ended the session).
  static void markNotStarted(Synced& out, bool beginFirst, PGconn* conn) {
    out.notStarted =
        beginFirst && out.failed == 0 && out.code.rfind("57", 0) == 0 && PQstatus(conn) != CONNECTION_OK;
  }

  PGconn* conn_;
  const std::string shown_;
  const long long statementTimeoutMs_;
  int unsynced_ = 0;          // statements sent whose answers are not read yet
  bool beginUnread_ = false;  // the first of those is a transaction's BEGIN
};

class PostgresStorage final : public Storage {
 public:
  PostgresStorage(const std::string& url, const StorageSettings& settings, bool readOnly)
      : url_(url), shown_(maskedLocation(url)), settings_(settings), readOnly_(readOnly) {
    auto first = std::make_unique<Connection>(url_, shown_, settings_.statementTimeoutMs);
    if (readOnly_) {
      idle_.push_back(std::move(first));
      open_ = 1;
      return;
    }
    // Several processes may start at once on an empty database: one migrates, the others wait.
    (void)first->query(kMigrationLock, {});
    idle_.push_back(std::move(first));
    open_ = 1;
    try {
      migrateSchema(*this, true);
    } catch (...) {
      try {
        (void)idle_.front()->query(kMigrationUnlock, {});
      } catch (const DatabaseError&) {
        // The lock goes with the connection anyway.
      }
      throw;
    }
    (void)idle_.front()->query(kMigrationUnlock, {});
  }

  // A transaction a request, each with its own commit: the server already flushes the log once
  // for the commits that arrive together from every connection and process, and grouping them here
  // as well measured slower (locks held across pieces of a group). The pipeline makes a
  // transaction of plain writes one round trip.
  void write(const std::function<void(Sql&)>& work) override {
    if (readOnly_) throw DatabaseError("a read-only link to " + shown_ + " takes no writes");
    transaction(kWriteBegin, work);
  }
  void read(const std::function<void(Sql&)>& work) override {
    transaction("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", work);
  }
  const char* engine() const override { return "postgresql"; }

 private:
  static constexpr const char* kWriteBegin = "BEGIN ISOLATION LEVEL READ COMMITTED";
  void transaction(const char* begin, const std::function<void(Sql&)>& work) {
    thread_local std::minstd_rand jitter(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
      Lease lease(*this);
      Connection& c = lease.get();
      try {
        c.begin(begin);
        try {
          work(c);
        } catch (...) {
          c.rollback();
          throw;
        }
        c.commit();
        return;
      } catch (const NotStartedError&) {
        // A pooled connection the server had dropped (a restart): once more on a new one.
        if (attempt > 1 || !c.reset()) throw;
        ++storageCounters().retries;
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
  const bool readOnly_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t open_ = 0;
};

}  // namespace

std::unique_ptr<Storage> openPostgres(const std::string& url, const StorageSettings& settings,
                                      bool readOnly) {
  return std::make_unique<PostgresStorage>(url, settings, readOnly);
}

}  // namespace service
