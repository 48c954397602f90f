/*
 * Wraps a SQLite connection, its statements and its transactions in objects that release what they
 * hold on destruction, and turns SQLite errors into DatabaseError. A Database must outlive the
 * Statement and Transaction objects made from it, as both keep a reference. Nothing here takes the
 * mutex that lock() returns; the caller holds it across a whole bind, step and text sequence.
 */
#include "Database.h"

namespace service {

Database::Database(const std::string& path) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  // A failed open usually still yields a handle, which carries the message and must be closed. The
  // destructor does not run after a throwing constructor, so that happens here.
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open " + path + ": " + why);
  }
  sqlite3_busy_timeout(db_, 2000);
  try {
    // Touching the schema is what reveals a file that is not a database.
    exec("CREATE TABLE IF NOT EXISTS tree (key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID");
    exec(
        "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "received TEXT NOT NULL, body TEXT NOT NULL)");
  } catch (const DatabaseError& e) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(path + ": " + e.what());
  }
}

Database::~Database() { sqlite3_close(db_); }

void Database::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string why = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw DatabaseError(why);
  }
}

Statement::Statement(Database& db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
    throw DatabaseError(sqlite3_errmsg(db.handle()));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, const std::string& text) {
  // Parameters count from 1, columns in text() from 0. SQLITE_TRANSIENT makes SQLite copy the
  // bytes, so a temporary string is fine.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK)
    throw DatabaseError(sqlite3_errmsg(db_.handle()));
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DatabaseError(sqlite3_errmsg(db_.handle()));
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset() alone keeps the old bindings; cleared ones read as NULL.
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return data ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// IMMEDIATE takes the write lock up front, so a wait for another writer comes here and not midway
// through the work.
Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (const DatabaseError&) {
      // A failed statement may already have ended the transaction.
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  // Set after COMMIT succeeds, so the destructor still rolls back a failed one.
  done_ = true;
}

}  // namespace service
