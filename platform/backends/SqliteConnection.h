#pragma once
// A SQLite connection that owns its handle, and the opening rules shared by the
// stores in the data folder: a damaged file is moved aside, never overwritten.
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/backends/LogFunction.h"

struct sqlite3;

namespace platform {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code(code) {}
  int code;
};

class SqliteConnection {
 public:
  // What a schema check found in an opened file.
  enum class Schema { Ours, Foreign };

  SqliteConnection() = default;
  ~SqliteConnection();
  SqliteConnection(SqliteConnection&& other) noexcept;
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Opens (or creates) the store at `path`, checks its integrity and lets `schema` create or
  // recognise its tables. A file that is not a database, fails the check or holds a foreign
  // schema is renamed to "<path>.corrupt-<n>" (with its -wal and -shm) and a fresh store is
  // started. On any other failure the result is closed and the reason has been logged.
  static SqliteConnection openStore(const std::string& path,
                                    const std::function<Schema(SqliteConnection&)>& schema,
                                    const LogFunction& log);

  // Renames the store and its companion files to the first free "<path>.corrupt-<n>";
  // returns the new name, or "" when nothing could be moved.
  static std::string moveAside(const std::string& path);

  bool isOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }
  void close();
  // Runs statements without parameters; throws SqliteError.
  void exec(const char* sql);
  std::string errorMessage() const;

 private:
  static SqliteConnection openFile(const std::string& path);
  sqlite3* db_ = nullptr;
};

}  // namespace platform
