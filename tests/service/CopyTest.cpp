// `vantry-service copy` from SQLite to the other engine and back (to PostgreSQL where
// VANTRY_TEST_PG_URL names a throw-away database, else to another SQLite file): the installations'
// credentials go along as stored, so that each game's token still names its player, and the page
// reads the same.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/service/Access.h"
#include "app/service/Config.h"
#include "app/service/Copy.h"
#include "app/service/Dashboard.h"
#include "app/service/Rollups.h"
#include "app/service/Storage.h"
#include "support/DashboardFigures.h"
#include "support/PgScratch.h"
#include "support/ServiceProcess.h"

namespace {

using service::Caller;

// The stored credentials as they stand in the table, in a fixed order, so that two databases can
// be compared with ==.
std::vector<service::SqlRow> installs(service::Storage& storage) {
  std::vector<service::SqlRow> rows;
  storage.read([&](service::Sql& sql) {
    rows = sql.query("SELECT credential, player, created FROM installs ORDER BY credential");
  });
  return rows;
}

// Asks who a token belongs to without a running server: a request head is made up and given to
// identify(), which yields nothing for an unknown token.
std::optional<Caller> caller(service::Access& access, const std::string& token) {
  service::RequestHead head;
  head.method = "GET";
  head.target = "/users/AAA1111.json";
  head.headers = {{"Authorization", "Bearer " + token}};
  return access.identify(head);
}

// The page up to today, and for a week that ended long ago, also of one version.
std::string views(service::Storage& storage, std::time_t now, const std::string& today) {
  return servicetest::figuresOf(service::gatherDashboard(storage, now, {"2019-12-31", today, "", ""})) +
         servicetest::figuresOf(
             service::gatherDashboard(storage, now, {"2019-12-31", "2020-01-06", "", ""})) +
         servicetest::figuresOf(
             service::gatherDashboard(storage, now, {"2019-12-31", "2020-01-06", "1.0", ""}));
}

TEST(StorageEngines, ACopyThereAndBackKeepsTheSignUpsAndTheFigures) {
  servicetest::TempDir dir;
  const service::Config config;
  const std::string source = (dir.path() / "source.sqlite3").string();
  const std::time_t now = std::time(nullptr);
  const std::string today = service::isoDay(static_cast<long long>(now) / 86400);
  std::string bound, unbound, figures;
  {
    // The block ends before the copy starts, so this connection to the source is closed when
    // copyDatabase opens the file.
    const auto storage = service::openStorage(source);
    service::Access access(config, *storage);
    bound = access.signUp();
    unbound = access.signUp();
    auto owner = caller(access, bound);
    // Binds the first installation to AAA1111; the second stays without a player, so both forms of
    // a row are copied.
    ASSERT_TRUE(owner && access.own(*owner, "AAA1111"));
    auto event = [](const char* user, long long stage) {
      return nlohmann::json{
          {"type", "event"}, {"user", user}, {"param", "STAGE"}, {"value", stage}, {"version", "1.0"}};
    };
    storage->write([&](service::Sql& sql) {
      service::addToRollups(sql, "2020-01-01T10:00:00Z", {event("BBB2222", 4)});
      service::addToRollups(sql, today + "T00:00:01Z", {event("AAA1111", 2), event("CCC3333", 9)});
    });
    // now and today are taken once and used again for the copies, so a test that runs past
    // midnight still compares the same days.
    figures = views(*storage, now, today);
    // Two equal but empty views would prove nothing. BBB2222 played on 1 January 2020, inside the
    // seven days up to the 6th, while the players of today lie outside.
    ASSERT_NE(figures.find("wau 1, mau 1"), std::string::npos) << "BBB2222 in 1.0's past week" << figures;
  }
  // Kept to the end of the test, because the loop below still opens the scratch database.
  const auto scratch = servicetest::PgScratch::make();
  const std::string there = scratch ? scratch->location() : (dir.path() / "there.sqlite3").string();
  const std::string back = (dir.path() / "back.sqlite3").string();
  service::copyDatabase(source, there, nullptr);
  // The second copy reads what the first wrote, so both directions are tried when the scratch
  // database is there.
  service::copyDatabase(there, back, nullptr);

  const auto stored = installs(*service::openStorage(source));
  ASSERT_EQ(stored.size(), 2u);
  for (const auto& copy : {there, back}) {
    SCOPED_TRACE(copy.substr(0, 10));
    const auto storage = service::openStorage(copy);
    EXPECT_EQ(installs(*storage), stored);
    for (const auto& row : stored) {
      EXPECT_NE(row[0], bound) << "a token is kept as its hash alone";
      EXPECT_NE(row[0], unbound);
    }
    service::Access access(config, *storage);
    const auto owner = caller(access, bound);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->kind, Caller::Kind::Install);
    EXPECT_EQ(owner->player, std::optional<std::string>("AAA1111"));
    const auto fresh = caller(access, unbound);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->kind, Caller::Kind::Install);
    // The missing player must arrive as missing; an empty string would count as a player name.
    EXPECT_FALSE(fresh->player);
    EXPECT_FALSE(caller(access, "vi1_" + std::string(64, '0'))) << "an unknown token stays unknown";
    EXPECT_EQ(views(*storage, now, today), figures);
  }
}

}  // namespace
