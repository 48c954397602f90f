#pragma once
// A prepared statement with bound parameters; every failure throws SqliteError.
#include <cstdint>
#include <string>

#include "platform/backends/SqliteConnection.h"

struct sqlite3_stmt;

namespace platform {

class SqliteStatement {
 public:
  SqliteStatement() = default;
  SqliteStatement(SqliteConnection& db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters count from 1, as in SQLite.
  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind(int index, double value);
  SqliteStatement& bind(int index, const std::string& value);
  SqliteStatement& bindNull(int index);

  // True while a row is available; false once the statement is done.
  bool step();
  // Runs a statement that returns no rows, then resets it for the next use.
  void run();
  void reset();

  int columnType(int column) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
  std::int64_t columnInt(int column) const;
  double columnDouble(int column) const;
  std::string columnText(int column) const;

 private:
  [[noreturn]] void fail(int code) const;
  SqliteConnection* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace platform
