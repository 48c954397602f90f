/*
 * Wraps one prepared SQLite statement: the constructor compiles the SQL, the bind calls fill its
 * parameters, step or run executes it, and the column readers take values from the row step last
 * reached. Compile, bind and step errors all go through fail, which throws. The statement keeps a
 * plain pointer to its connection, so the connection must stay in place while the statement is
 * used. Moving leaves the source with a null statement, so only one object finalizes it.
 */
#include "platform/backends/SqliteStatement.h"

#include <sqlite3.h>

namespace platform {

SqliteStatement::SqliteStatement(SqliteConnection& db, const char* sql) : db_(&db) {
  int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

SqliteStatement::~SqliteStatement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

// The message comes from the connection, which holds only its latest error, so this must run
// before any other call on it. Without an open connection the general text for the code is used.
void SqliteStatement::fail(int code) const {
  const bool open = db_ && db_->handle();
  throw SqliteError(code, open ? sqlite3_errmsg(db_->handle()) : sqlite3_errstr(code),
                    open ? sqlite3_system_errno(db_->handle()) : 0);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) fail(rc);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
  int rc = sqlite3_bind_double(stmt_, index, value);
  if (rc != SQLITE_OK) fail(rc);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::string& value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be passed.
  int rc = sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) fail(rc);
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) fail(rc);
  return *this;
}

bool SqliteStatement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(rc);
}

void SqliteStatement::run() {
  try {
    while (step()) {
    }
  } catch (...) {
    reset();
    throw;
  }
  reset();
}

void SqliteStatement::reset() {
  // The result is ignored because it repeats an error that step has already thrown. Bindings
  // survive a reset, so they are cleared separately.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnType(int column) const { return sqlite3_column_type(stmt_, column); }

std::int64_t SqliteStatement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

double SqliteStatement::columnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

std::string SqliteStatement::columnText(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  // The size is asked after the text, since fetching the text may convert the value and change its
  // length.
  int size = sqlite3_column_bytes(stmt_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

}  // namespace platform
