// The PostgreSQL engine's link, where VANTRY_TEST_PG_URL names a throw-away database: statements
// sent on without waiting still fail their transaction as a whole, long runs of them arrive whole,
// and a read-only link (the dashboard's, on a standby) reads what was written and takes no writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/service/Storage.h"

namespace {

using service::DatabaseError;
using service::Sql;
using service::SqlParams;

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

// A database with a pool of two, and tree keys under a prefix no other run has used, taken away
// again afterwards: other tests read the whole tree of the same database.
class PostgresLink : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* url = std::getenv("VANTRY_TEST_PG_URL");
    if (!url || !*url) GTEST_SKIP() << "VANTRY_TEST_PG_URL is not set";
    url_ = url;
    storage_ = service::openStorage(url_, {2, 10000});
    prefix_ = "link" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  void TearDown() override {
    if (storage_)
      storage_->write([&](Sql& sql) {
        sql.run("DELETE FROM tree WHERE key >= $1 AND key < $2", {prefix_, prefix_ + "~"});
      });
  }
  std::string url_, prefix_;
  std::unique_ptr<service::Storage> storage_;
};

TEST_F(PostgresLink, AStatementThatFailsUnseenUndoesItsWholeTransaction) {
  // A duplicate key in the middle, none of whose statements waits for an answer: the error comes
  // back with the commit, and nothing of the transaction stays.
  EXPECT_THROW(storage_->write([&](Sql& sql) {
    sql.run("INSERT INTO tree (key, value) VALUES ($1, '1')", {prefix_ + "/a"});
    sql.run("INSERT INTO tree (key, value) VALUES ($1, '2')", {prefix_ + "/a"});
    sql.run("INSERT INTO tree (key, value) VALUES ($1, '3')", {prefix_ + "/b"});
  }),
               DatabaseError);
  EXPECT_EQ(keysUnder(*storage_, prefix_), 0);
  // A query after the failing statement reports it there, inside the work.
  bool reachedTheEnd = false;
  EXPECT_THROW(storage_->write([&](Sql& sql) {
    sql.run("INSERT INTO tree (key, value) VALUES ($1, 'not cast')", {prefix_ + "/c"});
    sql.run("SELECT CAST($1 AS BIGINT)", {SqlParams::value_type("twelve")});
    (void)sql.query("SELECT 1");
    reachedTheEnd = true;
  }),
               DatabaseError);
  EXPECT_FALSE(reachedTheEnd);
  EXPECT_EQ(keysUnder(*storage_, prefix_), 0);
  // The same pooled connections go on working.
  for (int i = 0; i < 3; ++i)
    storage_->write([&](Sql& sql) {
      sql.run("INSERT INTO tree (key, value) VALUES ($1, '1')", {prefix_ + "/ok" + std::to_string(i)});
    });
  EXPECT_EQ(keysUnder(*storage_, prefix_), 3);
}

TEST_F(PostgresLink, ThousandsOfStatementsUnansweredArriveWhole) {
  // Far more than are sent before their answers are read, with long rows: neither end stalls.
  const std::string big(2000, 'x');
  storage_->write([&](Sql& sql) {
    for (int i = 0; i < 3000; ++i)
      sql.run("INSERT INTO tree (key, value) VALUES ($1, $2)",
              {prefix_ + "/" + std::to_string(i), "\"" + big + "\""});
  });
  EXPECT_EQ(keysUnder(*storage_, prefix_), 3000);
}

TEST_F(PostgresLink, TheDashboardsReadOnlyLinkReadsAndTakesNoWrites) {
  storage_->write(
      [&](Sql& sql) { sql.run("INSERT INTO tree (key, value) VALUES ($1, '1')", {prefix_ + "/a"}); });
  // With no standby, prefer-standby settles for the primary.
  const auto reader = service::openReadOnly(withParameter(url_, "target_session_attrs=prefer-standby"));
  EXPECT_EQ(keysUnder(*reader, prefix_), 1);
  EXPECT_THROW(reader->write([&](Sql& sql) {
    sql.run("INSERT INTO tree (key, value) VALUES ($1, '1')", {prefix_ + "/b"});
  }),
               DatabaseError);
  EXPECT_EQ(keysUnder(*storage_, prefix_), 1);
  // Only a PostgreSQL database is read apart.
  EXPECT_THROW((void)service::openReadOnly(":memory:"), DatabaseError);
}

}  // namespace
