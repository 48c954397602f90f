#pragma once
// Where the service keeps the tree and the events: an embedded SQLite file, or
// a PostgreSQL database that several service processes share. The stores above
// speak one portable SQL through `Sql`; a backend only runs it.
//
// SQL written for `Sql` numbers its parameters $1, $2, ... and uses only what
// both engines understand. Every value is bound, never pasted into the text.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace service {

struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using SqlValue = std::optional<std::string>;  // nullopt is SQL NULL
using SqlRow = std::vector<SqlValue>;
using SqlParams = std::vector<SqlValue>;

// One connection inside a transaction or a read.
class Sql {
 public:
  virtual ~Sql() = default;
  virtual std::vector<SqlRow> query(const std::string& sql, const SqlParams& params = {}) = 0;
  // A statement whose rows are not wanted. An engine may send it on without waiting, in which case
  // its failure is reported by the next query or the commit, still inside the same transaction.
  virtual void run(const std::string& sql, const SqlParams& params) { (void)query(sql, params); }
  void run(const std::string& sql) { run(sql, {}); }

  // Tree writes lock the node they replace and share-lock every node above it,
  // so writes to one subtree wait for each other while siblings go ahead.
  // (A single-writer engine has nothing to do here.)
  virtual void lockNodes(const std::string& key, const std::vector<std::string>& above) = 0;

  // Whether other transactions write at the same time (a single-writer engine says no): shared
  // counters are then spread over several rows, so that writers do not queue on one.
  virtual bool concurrentWriters() const { return false; }
};

class Storage {
 public:
  virtual ~Storage() = default;

  // Runs `work` in one write transaction and commits it. A transaction the
  // database aborted for a conflict (serialisation failure, deadlock) is run
  // again from the start; a commit whose outcome is unknown is not.
  virtual void write(const std::function<void(Sql&)>& work) = 0;
  // Runs `work` against one consistent view of the data.
  virtual void read(const std::function<void(Sql&)>& work) = 0;

  // The engine's name for the log: "sqlite" or "postgresql".
  virtual const char* engine() const = 0;
};

struct StorageSettings {
  size_t connections = 8;                // PostgreSQL: the most a process keeps open
  long long statementTimeoutMs = 10000;  // PostgreSQL: longer statements are cancelled; 0 for none
};

// Opens `where`: a postgresql:// (or postgres://) URL or a libpq keyword string
// ("host=... dbname=..."), else a SQLite file path (":memory:" for none).
// Creates or migrates the schema. Throws DatabaseError.
std::unique_ptr<Storage> openStorage(const std::string& where, const StorageSettings& settings = {});

// A PostgreSQL database (as for openStorage) opened for reads alone, without touching its schema:
// a standby can serve them. write() throws DatabaseError. Anything else throws DatabaseError too.
std::unique_ptr<Storage> openReadOnly(const std::string& where, const StorageSettings& settings = {});

// `where` fit for a log line: a URL's password (and a password= setting) masked.
std::string maskedLocation(const std::string& where);

// A postgresql:// URL or a libpq keyword string.
bool isPostgresUrl(const std::string& where);

// Failures and retries, for /metrics.
struct StorageCounters {
  std::atomic<uint64_t> errors{0};
  std::atomic<uint64_t> retries{0};
};
StorageCounters& storageCounters();

// Counts a storage failure and logs it the first time this text is seen; the
// same failure again is only counted, with a line now and then saying how often.
void reportStorageError(const std::string& what);

}  // namespace service
