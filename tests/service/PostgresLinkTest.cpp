// The PostgreSQL engine's link, where VANTRY_TEST_PG_URL names a throw-away database: statements
// sent on without waiting still fail their transaction as a whole, long runs of them arrive whole,
// and a read-only link (the dashboard's, on a standby) reads what was written and takes no writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/service/Storage.h"

namespace {

using service::DatabaseError;
using service::Sql;
using service::SqlParams;

std::string pgUrl() {
  const char* url = std::getenv("VANTRY_TEST_PG_URL");
  return url ? url : "";
}

// A prefix of tree keys no other run has used.
std::string freshPrefix(const char* what) {
  return std::string(what) + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Takes the keys away again: other tests read the whole tree of the same database.
struct Scratch {
  service::Storage& storage;
  std::string prefix;
  ~Scratch() {
    storage.write([&](Sql& sql) {
      sql.run("DELETE FROM tree WHERE key >= $1 AND key < $2", {prefix, prefix + "~"});
    });
  }
};

long long keysUnder(service::Storage& storage, const std::string& prefix) {
  long long n = -1;
  storage.read([&](Sql& sql) {
    n = std::stoll(
        sql.query("SELECT COUNT(*) FROM tree WHERE key >= $1 AND key < $2", {prefix, prefix + "~"})[0][0]
            .value_or("-1"));
  });
  return n;
}

std::string withParameter(const std::string& url, const std::string& parameter) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + parameter;
}

TEST(PostgresLink, AStatementThatFailsUnseenUndoesItsWholeTransaction) {
  const std::string url = pgUrl();
  if (url.empty()) GTEST_SKIP() << "VANTRY_TEST_PG_URL is not set";
  const auto storage = service::openStorage(url, {2, 10000});
  const std::string prefix = freshPrefix("failing");
  const Scratch scratch{*storage, prefix};
  // A duplicate key in the middle, none of whose statements waits for an answer: the error comes
  // back with the commit, and nothing of the transaction stays.
  EXPECT_THROW(storage->write([&](Sql& sql) {
    sql.run("INSERT INTO tree (key, value) VALUES ($1, '1')", {prefix + "/a"});
    sql.run("INSERT INTO tree (key, value) VALUES ($1, '2')", {prefix + "/a"});
    sql.run("INSERT INTO tree (key, value) VALUES ($1, '3')", {prefix + "/b"});
  }),
               DatabaseError);
  EXPECT_EQ(keysUnder(*storage, prefix), 0);
  // A query after the failing statement reports it there, inside the work.
  bool reachedTheEnd = false;
  EXPECT_THROW(storage->write([&](Sql& sql) {
    sql.run("INSERT INTO tree (key, value) VALUES ($1, 'not cast')", {prefix + "/c"});
    sql.run("SELECT CAST($1 AS BIGINT)", {SqlParams::value_type("twelve")});
    (void)sql.query("SELECT 1");
    reachedTheEnd = true;
  }),
               DatabaseError);
  EXPECT_FALSE(reachedTheEnd);
  EXPECT_EQ(keysUnder(*storage, prefix), 0);
  // The same pooled connections go on working.
  for (int i = 0; i < 3; ++i)
    storage->write([&](Sql& sql) {
      sql.run("INSERT INTO tree (key, value) VALUES ($1, '1')", {prefix + "/ok" + std::to_string(i)});
    });
  EXPECT_EQ(keysUnder(*storage, prefix), 3);
}

TEST(PostgresLink, ThousandsOfStatementsUnansweredArriveWhole) {
  const std::string url = pgUrl();
  if (url.empty()) GTEST_SKIP() << "VANTRY_TEST_PG_URL is not set";
  const auto storage = service::openStorage(url);
  const std::string prefix = freshPrefix("many");
  const Scratch scratch{*storage, prefix};
  // Far more than are sent before their answers are read, with long rows: neither end stalls.
  const std::string big(2000, 'x');
  storage->write([&](Sql& sql) {
    for (int i = 0; i < 3000; ++i)
      sql.run("INSERT INTO tree (key, value) VALUES ($1, $2)",
              {prefix + "/" + std::to_string(i), "\"" + big + "\""});
  });
  EXPECT_EQ(keysUnder(*storage, prefix), 3000);
}

TEST(PostgresLink, TheDashboardsReadOnlyLinkReadsAndTakesNoWrites) {
  const std::string url = pgUrl();
  if (url.empty()) GTEST_SKIP() << "VANTRY_TEST_PG_URL is not set";
  const auto storage = service::openStorage(url);
  const std::string prefix = freshPrefix("reader");
  const Scratch scratch{*storage, prefix};
  storage->write(
      [&](Sql& sql) { sql.run("INSERT INTO tree (key, value) VALUES ($1, '1')", {prefix + "/a"}); });
  // With no standby, prefer-standby settles for the primary.
  const auto reader = service::openReadOnly(withParameter(url, "target_session_attrs=prefer-standby"));
  EXPECT_EQ(keysUnder(*reader, prefix), 1);
  EXPECT_THROW(reader->write([&](Sql& sql) {
    sql.run("INSERT INTO tree (key, value) VALUES ($1, '1')", {prefix + "/b"});
  }),
               DatabaseError);
  EXPECT_EQ(keysUnder(*storage, prefix), 1);
  // Only a PostgreSQL database is read apart.
  EXPECT_THROW((void)service::openReadOnly(":memory:"), DatabaseError);
}

}  // namespace
