#pragma once
// A PostgreSQL schema of its own in the throw-away database VANTRY_TEST_PG_URL names, for a test
// that needs the service's tables empty while other tests share the database: its location sets
// the search path there, and it is dropped with everything in it afterwards.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/service/Storage.h"

namespace servicetest {

class PgScratch {
 public:
  // Nothing where VANTRY_TEST_PG_URL is not set.
  static std::unique_ptr<PgScratch> make() {
    const char* url = std::getenv("VANTRY_TEST_PG_URL");
    if (!url || !*url) return nullptr;
    return std::unique_ptr<PgScratch>(new PgScratch(url));
  }
  ~PgScratch() {
    try {
      service::openStorage(url_)->write(
          [&](service::Sql& sql) { sql.run("DROP SCHEMA IF EXISTS " + name_ + " CASCADE"); });
    } catch (const std::exception&) {
      // The server is a throw-away one.
    }
  }
  PgScratch(const PgScratch&) = delete;
  PgScratch& operator=(const PgScratch&) = delete;

  // The database, as a URL or libpq keywords, with the schema first on the search path.
  std::string location() const {
    if (url_.rfind("postgres", 0) == 0 && url_.find("://") != std::string::npos)
      return url_ + (url_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name_;
    return url_ + " options='-csearch_path=" + name_ + "'";
  }

 private:
  explicit PgScratch(std::string url) : url_(std::move(url)) {
    static std::atomic<int> made{0};
    name_ = "scratch_" + std::to_string(getpid()) + "_" + std::to_string(++made) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    service::openStorage(url_)->write([&](service::Sql& sql) { sql.run("CREATE SCHEMA " + name_); });
  }

  std::string url_, name_;
};

}  // namespace servicetest
