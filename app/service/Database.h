#pragma once
// One SQLite connection shared by the server's worker threads. Every use holds
// the connection's lock, so a write and the reads around it never interleave.
#include <sqlite3.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace service {

struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Database {
 public:
  // ":memory:" keeps everything in memory. Throws DatabaseError when the file
  // cannot be opened or is not a database (it is then left as it is).
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() { return db_; }
  std::mutex& lock() { return mutex_; }
  void exec(const char* sql);  // statements without parameters

 private:
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

// A prepared statement; values are always bound, never pasted into the SQL.
class Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, const std::string& text);
  bool step();   // true while a row is ready
  void run();    // steps a statement that returns no rows
  void reset();  // ready to bind and run again
  std::string text(int column) const;

 private:
  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Commits on commit(); rolls back when left any other way.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace service
