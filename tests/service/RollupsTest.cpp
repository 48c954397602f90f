// The daily rollups against counts worked out by hand: a month of two players, sessions split by
// the visit timeout, the cohort's returns on days 1, 7 and 30, players who stopped, the filters,
// and sums that stop at the largest number instead of wrapping. On SQLite and, where
// VANTRY_TEST_PG_URL names a throw-away database, on PostgreSQL (its changes added up or not yet).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/service/Collector.h"
#include "app/service/Dashboard.h"
#include "app/service/Retention.h"
#include "app/service/Rollups.h"
#include "app/service/Storage.h"
#include "app/service/TreeStore.h"
#include "support/DashboardFigures.h"
#include "support/PgScratch.h"
#include "support/ServiceProcess.h"

namespace {

using nlohmann::json;
using service::DashboardFilters;

constexpr long long kDay0 = 20089;  // 2025-01-01

std::string at(long long day, const char* clock) { return service::isoDay(kDay0 + day) + "T" + clock + "Z"; }

json event(const std::string& user, const std::string& param, const json& value, const std::string& version) {
  return {{"type", "event"}, {"user", user},   {"name", user},
          {"param", param},  {"value", value}, {"version", version}};
}

// Where the rollups are kept: SQLite in memory and, on PostgreSQL, a schema of its own, so that
// every count starts at nothing.
struct Place {
  std::unique_ptr<servicetest::PgScratch> scratch;
  std::string location;
};
std::vector<Place> places() {
  std::vector<Place> out;
  out.push_back({nullptr, ":memory:"});
  if (auto scratch = servicetest::PgScratch::make()) {
    const std::string location = scratch->location();
    out.push_back({std::move(scratch), location});
  }
  return out;
}

struct Month {
  explicit Month(const std::string& where) : storage(service::openStorage(where)) {
    // A: begins day 0 on 1.0, back on days 1 and 7 on 2.0. B: begins day 0, back on days 7 and 30.
    add(at(0, "10:00:00"), {event("A", "STAGE", 1, "1.0"), event("A", "VIDEOSWATCHEDTOTAL", 3, "1.0"),
                            event("B", "STAGE", 2, "1.0")});
    add(at(0, "10:20:00"), {event("A", "STAGE", 2, "1.0")});  // the same session: 20 minutes more
    add(at(0, "11:00:00"), {event("A", "STAGE", 3, "1.0")});  // 40 minutes later: a new session
    add(at(1, "09:00:00"), {event("A", "VIDEOSWATCHEDTOTAL", 5, "2.0")});
    add(at(7, "09:00:00"), {event("A", "STAGE", 4, "2.0"), event("B", "STAGE", 6, "1.0")});
    add(at(30, "09:00:00"), {event("B", "STAGE", 7, "1.0"), event("", "STAGE", 99, "1.0")});
  }
  void add(const std::string& received, const std::vector<json>& events) {
    storage->write([&](service::Sql& sql) { service::addToRollups(sql, received, events); });
  }
  service::DashboardData view(const DashboardFilters& f = {service::isoDay(kDay0),
                                                           service::isoDay(kDay0 + 30), "", ""}) {
    return service::gatherDashboard(*storage, static_cast<std::time_t>((kDay0 + 31) * 86400 + 12 * 3600), f);
  }
  std::unique_ptr<service::Storage> storage;
};

// G begins on day 2 in PT on 1.0, is back on day 5 and updates to 2.0 that day, and moves to BR
// on day 20 (a new location saved, no event).
void addMover(Month& m) {
  service::TreeStore tree(*m.storage);
  tree.set({"users", "G", "Location", "country"}, "PT");
  m.add(at(2, "09:00:00"), {event("G", "STAGE", 1, "1.0")});
  m.add(at(5, "09:00:00"), {event("G", "STAGE", 2, "1.0")});
  m.add(at(5, "09:10:00"), {event("G", "STAGE", 3, "2.0")});
  tree.set({"users", "G", "Location", "country"}, "BR");
}

TEST(Rollups, AMonthOfTwoPlayersAddsUpAsCountedByHand) {
  for (const auto& place : places()) {
    SCOPED_TRACE(place.location.substr(0, 10));
    Month m(place.location);
    const auto d = m.view();
    ASSERT_EQ(d.days.size(), 31u);
    EXPECT_EQ(d.players, 2);
    EXPECT_EQ(d.days[0].newPlayers, 2);
    EXPECT_EQ(d.days[0].active, 2);
    EXPECT_EQ(d.days[0].sessions, 3);
    EXPECT_EQ(d.days[0].seconds, 20 * 60);
    EXPECT_EQ(d.days[0].videos, 3);
    EXPECT_EQ(d.days[1].videos, 2) << "videos count by the growth of the total";
    EXPECT_EQ(d.days[7].active, 2);
    EXPECT_EQ(d.days[30].active, 1);
    EXPECT_EQ((std::vector<long long>{d.days[0].d1, d.days[0].d7, d.days[0].d30}),
              (std::vector<long long>{1, 2, 1}));
    EXPECT_EQ((std::vector<long long>{d.back[0], d.back[1], d.back[2]}), (std::vector<long long>{1, 2, 1}));
    EXPECT_EQ((std::vector<long long>{d.asked[0], d.asked[1], d.asked[2]}),
              (std::vector<long long>{2, 2, 2}));
    EXPECT_EQ(d.dau, 1);
    EXPECT_EQ(d.wau, 1);
    EXPECT_EQ(d.mau, 2);
    EXPECT_EQ(d.total.events, 9) << "the event without a player counts nowhere";
    // A was last seen on day 7, more than a week before: A stopped at stage 4. B is still playing.
    std::map<std::string, long long> stops, funnel;
    for (const auto& b : d.stops) stops[b.label] = b.count;
    for (const auto& b : d.funnel) funnel[b.label] = b.count;
    EXPECT_EQ(stops, (std::map<std::string, long long>{
                         {"1", 0}, {"2", 0}, {"3", 0}, {"4", 1}, {"5", 0}, {"6", 0}, {"7", 0}}));
    EXPECT_EQ(funnel.at("≥ 1"), 2);
    EXPECT_EQ(funnel.at("≥ 5"), 1);
    EXPECT_EQ(funnel.at("≥ 7"), 1);
    EXPECT_EQ(d.versionChoices, (std::vector<std::string>{"1.0", "2.0"}));
    if (std::string(m.storage->engine()) == "postgresql") {
      service::foldDeltas(*m.storage);
      EXPECT_EQ(servicetest::figuresOf(m.view()), servicetest::figuresOf(d)) << "the same once added up";
    }
  }
}

TEST(Rollups, FiltersTakeADaysVersionAndTheRangeAsked) {
  for (const auto& place : places()) {
    SCOPED_TRACE(place.location.substr(0, 10));
    Month m(place.location);
    struct Case {
      DashboardFilters f;
      long long players, active, newPlayers;
    };
    const std::vector<Case> cases = {
        // A's days after the first count under 2.0, its cohort under 1.0.
        {{service::isoDay(kDay0), service::isoDay(kDay0 + 30), "2.0", ""}, 1, 2, 0},
        {{service::isoDay(kDay0), service::isoDay(kDay0 + 30), "1.0", ""}, 1, 4, 2},
        {{service::isoDay(kDay0 + 1), service::isoDay(kDay0 + 7), "", ""}, 2, 3, 0},
        {{service::isoDay(kDay0), service::isoDay(kDay0 + 30), "", "XX"}, 0, 0, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.f.from + ".." + c.f.to + " " + c.f.version + " " + c.f.country);
      const auto d = m.view(c.f);
      EXPECT_EQ(d.players, c.players);
      EXPECT_EQ(d.total.active, c.active);
      EXPECT_EQ(d.total.newPlayers, c.newPlayers);
    }
    // Dates that do not read, or run backwards, fall back to the last 30 days.
    const auto f = service::readFilters({{"from", "2025-13-01"}, {"to", "tomorrow"}}, 86400 * 40);
    EXPECT_EQ(f.to, "1970-02-10");
    EXPECT_EQ(f.from, "1970-01-12");
    const auto wide = service::readFilters({{"from", "1990-01-01"}, {"to", "2025-01-01"}}, 86400 * 20089);
    EXPECT_EQ(wide.from, "2024-01-02") << "at most a year and a day";
    const auto early = service::readFilters({{"from", "0001-01-01"}, {"to", "0001-01-31"}}, 86400 * 40);
    EXPECT_EQ(early.from + ".." + early.to, "0001-01-01..0001-01-31") << "as the date fields can show it";
  }
}

// The filters take a player's latest version and country, also for a range that ended long ago:
// G's days count under 2.0 and BR only, A's under 2.0, B's under 1.0.
TEST(Rollups, APastRangeFilteredCountsAPlayerUnderTheirLatestVersionAndCountry) {
  for (const auto& place : places()) {
    SCOPED_TRACE(place.location.substr(0, 10));
    Month m(place.location);
    addMover(m);
    struct Case {
      long long last;
      std::string version, country;
      long long wau, mau;
    };
    const std::vector<Case> cases = {
        {8, "", "", 3, 3},       {8, "1.0", "", 1, 1},   {8, "2.0", "", 2, 2},   {8, "", "PT", 0, 0},
        {8, "", "BR", 1, 1},     {8, "2.0", "BR", 1, 1}, {8, "1.0", "BR", 0, 0}, {3, "2.0", "", 2, 2},
        {4, "", "BR", 1, 1},     {1, "", "BR", 0, 0},    {12, "2.0", "", 1, 2},  {5, "1.0", "", 1, 1},
        {30, "2.0", "BR", 0, 1},
    };
    for (const bool folded : {false, true}) {
      if (folded && std::string(m.storage->engine()) != "postgresql") continue;
      if (folded) service::foldDeltas(*m.storage);
      for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + " " + c.version + " " + c.country + (folded ? " folded" : ""));
        const auto d =
            m.view({service::isoDay(kDay0), service::isoDay(kDay0 + c.last), c.version, c.country});
        EXPECT_EQ(d.wau, c.wau);
        EXPECT_EQ(d.mau, c.mau);
      }
    }
  }
}

// Seen on day 30 itself, the week and the month reach today: they are counted from the players by
// last day, and who is online from the last minutes. A was last seen on day 7 on 2.0, B on day 30
// at 09:00 on 1.0.
TEST(Rollups, ActivesUpToTodayAndWhoIsOnline) {
  for (const auto& place : places()) {
    SCOPED_TRACE(place.location.substr(0, 10));
    Month m(place.location);
    struct Case {
      std::string version, country;
      long long wau, mau, online;
    };
    const std::vector<Case> cases = {
        {"", "", 1, 2, 1},
        {"1.0", "", 1, 1, 1},
        {"2.0", "", 0, 1, 0},
        {"", "XX", 0, 0, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.version + " " + c.country);
      for (const long long minutes : {10, 40}) {
        const auto now = static_cast<std::time_t>((kDay0 + 30) * 86400 + 9 * 3600 + minutes * 60);
        const auto d = service::gatherDashboard(
            *m.storage, now, {service::isoDay(kDay0), service::isoDay(kDay0 + 30), c.version, c.country});
        EXPECT_EQ(d.wau, c.wau);
        EXPECT_EQ(d.mau, c.mau);
        EXPECT_EQ(d.onlineNow, minutes == 10 ? c.online : 0) << "online: seen in the last 30 minutes";
      }
    }
  }
}

TEST(Rollups, SumsStopAtTheLargestNumber) {
  for (const auto& place : places()) {
    SCOPED_TRACE(place.location.substr(0, 10));
    Month m(place.location);
    const long long most = service::kMaxCount;
    m.add(at(2, "09:00:00"),
          {event("C", "VIDEOSWATCHEDTOTAL", most, "1.0"), event("D", "VIDEOSWATCHEDTOTAL", most, "1.0"),
           event("C", "STAGE", most, "1.0"), event("E", "STAGE", json(18446744073709551615ULL), "1.0")});
    const auto d = m.view();
    EXPECT_EQ(d.days[2].videos, most);
    EXPECT_EQ(d.total.videos, most);
    EXPECT_GE(d.funnel.size(), 1u);
    EXPECT_LE(d.funnel.size(), 31u);
    for (const auto& b : d.funnel) EXPECT_GE(b.count, 0) << b.label;
    EXPECT_EQ(d.funnel.back().count, 2) << "C and E at the largest stage";
    const std::string page = service::renderDashboard(d);
    EXPECT_NE(page.find("9,223,372,036,854,775,807"), std::string::npos);
    EXPECT_EQ(page.find("data-count=\"-"), std::string::npos);
    EXPECT_EQ(service::withSeparators(-1234567), "-1,234,567");
    EXPECT_EQ(service::withSeparators(999), "999");
  }
}

TEST(Rollups, EachChartIsAlsoCsvAndFormulasStayText) {
  for (const auto& place : places()) {
    SCOPED_TRACE(place.location.substr(0, 10));
    Month m(place.location);
    m.add(at(3, "09:00:00"), {event("F", "STAGE", 1, "=HYPERLINK(\"x\")")});
    const auto d = m.view();
    const auto cohorts = service::dashboardCsv(d, "cohorts");
    ASSERT_TRUE(cohorts);
    EXPECT_EQ(cohorts->substr(0, cohorts->find('\n', cohorts->find('\n') + 1)),
              "first_day,new_players,back_day_1,back_day_7,back_day_30\n2025-01-01,2,1,2,1");
    const auto versions = service::dashboardCsv(d, "versions");
    ASSERT_TRUE(versions);
    EXPECT_NE(versions->find("\"'=HYPERLINK(\"\"x\"\")\",1"), std::string::npos) << *versions;
    for (const char* chart :
         {"new", "active", "videos", "sessions", "stages", "funnel", "stops", "countries"})
      EXPECT_TRUE(service::dashboardCsv(d, chart)) << chart;
    EXPECT_FALSE(service::dashboardCsv(d, "../etc"));
  }
}

// The weekly and monthly actives of a range that ends before today, summed from their changes,
// against who came on which day counted over the player-days (of the players of that latest
// version and country), for every last day from before the first player to long after the last.
TEST(Rollups, TheWeekAndMonthOfAnyPastDayAreWhoCameInThem) {
  for (const auto& place : places()) {
    SCOPED_TRACE(place.location.substr(0, 10));
    Month m(place.location);
    addMover(m);
    // C: two days in a row, then back after 31 days on a new version; D: once, the day after B's last.
    for (const long long day : {12, 13}) m.add(at(day, "09:00:00"), {event("C", "STAGE", 1, "1.0")});
    m.add(at(44, "09:00:00"), {event("C", "STAGE", 1, "2.0")});
    m.add(at(31, "23:59:59"), {event("D", "STAGE", 1, "1.0")});
    const auto now = static_cast<std::time_t>((kDay0 + 60) * 86400 + 12 * 3600);
    const std::vector<std::pair<std::string, std::string>> filters = {{"", ""},   {"1.0", ""},   {"2.0", ""},
                                                                      {"", "BR"}, {"2.0", "BR"}, {"", "PT"}};
    for (long long last = -1; last <= 52; ++last) {
      for (const auto& filter : filters) {
        const std::string &version = filter.first, &country = filter.second;
        SCOPED_TRACE(std::to_string(last) + " " + version + " " + country);
        auto cameIn = [&](long long days) {
          long long n = -1;
          m.storage->read([&](service::Sql& sql) {
            n = std::stoll(sql.query("SELECT COUNT(DISTINCT d.player) FROM player_days d JOIN players p ON "
                                     "p.player = d.player WHERE d.day >= $1 AND d.day <= $2 AND ($3 = '' OR "
                                     "p.version = $3) AND ($4 = '' OR p.country = $4)",
                                     {service::isoDay(kDay0 + last - days + 1), service::isoDay(kDay0 + last),
                                      version, country})[0][0]
                               .value_or("-1"));
          });
          return n;
        };
        const auto d = service::gatherDashboard(
            *m.storage, now,
            {service::isoDay(kDay0 + last - 3), service::isoDay(kDay0 + last), version, country});
        EXPECT_EQ(d.wau, cameIn(7));
        EXPECT_EQ(d.mau, cameIn(30));
      }
    }
  }
}

// Day numbers worked out by the database, across leap days and centuries, as dayOf gives them.
TEST(Rollups, TheDatabaseNumbersDaysAsTheServiceDoes) {
  for (const auto& place : places()) {
    SCOPED_TRACE(place.location.substr(0, 10));
    const auto storage = service::openStorage(place.location);
    for (const char* day :
         {"1970-01-01", "1999-12-31", "2000-02-29", "2000-03-01", "2024-02-28", "2024-02-29", "2024-03-01",
          "2025-01-01", "2025-12-31", "2100-02-28", "2100-03-01"}) {
      SCOPED_TRACE(day);
      storage->read([&](service::Sql& sql) {
        const auto rows =
            sql.query("SELECT " + service::dayNumberSql("CAST($1 AS TEXT)"), {std::string(day)});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], std::optional(std::to_string(service::dayOf(day).value_or(-1))));
      });
    }
  }
}

// A day is written back as it was read, the early years with their four digits, so that a range
// the operator gives at the edge of the calendar stays a range the page and its fields can show.
TEST(Rollups, ADayIsWrittenAsItWasRead) {
  for (const char* day :
       {"0001-01-01", "0099-12-31", "0999-03-01", "1970-01-01", "2024-02-29", "9999-12-31"}) {
    SCOPED_TRACE(day);
    const auto n = service::dayOf(day);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(service::isoDay(*n), day);
  }
}

// A database of the layout before the players by last day and stage were kept apart: the upgrade
// counts them from the fuller table (and its changes not yet added up), the weekly and monthly
// actives from who came on which day, and the page reads as it did.
TEST(Rollups, AnUpgradeCountsThePlayersByDayAndStageFromTheirStanding) {
  servicetest::TempDir dir;
  auto all = places();
  all.front().location = (dir.path() / "older.sqlite3").string();
  for (const auto& place : all) {
    SCOPED_TRACE(place.location.substr(0, 10));
    Month m(place.location);
    addMover(m);
    // Seen today, so that the week and the month are counted from the players by last day.
    const std::time_t now = static_cast<std::time_t>((kDay0 + 31) * 86400 + 12 * 3600);
    m.add(service::isoDay(kDay0 + 31) + "T10:00:00Z", {event("C", "STAGE", 5, "2.0")});
    auto view = [&] {
      std::string out;
      for (const long long last : {31, 8})
        for (const auto& [version, country] : std::vector<std::pair<std::string, std::string>>{
                 {"", ""}, {"2.0", ""}, {"", "BR"}, {"1.0", "PT"}})
          out += servicetest::figuresOf(service::gatherDashboard(
              *m.storage, now, {service::isoDay(kDay0), service::isoDay(kDay0 + last), version, country}));
      return out;
    };
    const std::string before = view();
    // The week: B (day 30) and C; the month: A (day 7) and G (day 5) as well. Up to day 8: A, B
    // and G, and of 2.0 A and G.
    ASSERT_NE(before.find("wau 2, mau 4"), std::string::npos) << before;
    ASSERT_NE(before.find("wau 3, mau 3"), std::string::npos) << before;
    ASSERT_NE(before.find("wau 2, mau 2"), std::string::npos) << before;
    m.storage->write([](service::Sql& sql) {
      for (const std::string table : {"day_stages", "actives", "split_actives"}) {
        sql.run("DROP TABLE " + table);
        if (sql.concurrentWriters()) sql.run("DROP TABLE " + table + "_delta");
      }
      sql.run("DROP INDEX player_days_by_player");
      sql.run("UPDATE schema_version SET version = 5");
    });
    m.storage.reset();
    m.storage = service::openStorage(place.location);
    EXPECT_EQ(view(), before);
  }
}

}  // namespace

// Raw events past the kept days go, the rollups stay: on SQLite row by row in batches, on
// PostgreSQL (where VANTRY_TEST_PG_URL names a throw-away database) a day's partition at once.
TEST(StorageEngines, RetentionRemovesOldEventsAndKeepsTheRollups) {
  std::vector<std::string> places = {":memory:"};
  if (const char* url = std::getenv("VANTRY_TEST_PG_URL"); url && *url) places.emplace_back(url);
  for (const auto& place : places) {
    SCOPED_TRACE(place.substr(0, 10));
    const auto storage = service::openStorage(place);
    const std::time_t now = std::time(nullptr);
    service::applyRetention(*storage, 0, now);  // today's partition, where there are partitions
    auto count = [&](const std::string& sql) {
      long long n = 0;
      storage->read([&](service::Sql& s) { n = std::stoll(s.query(sql)[0][0].value_or("0")); });
      return n;
    };
    const long long before = count("SELECT COUNT(*) FROM events");
    // 12,000 events from long ago (more than one batch of deletes), one player's.
    storage->write([&](service::Sql& sql) {
      for (int i = 0; i < 60; ++i) {
        std::string insert = "INSERT INTO events (received, body) VALUES ";
        for (int j = 0; j < 200; ++j) insert += std::string(j ? ", " : "") + "('2020-01-01T10:00:00Z', '{}')";
        sql.run(insert);
      }
      service::addToRollups(sql, "2020-01-01T10:00:00Z", {event("OLDTIMER", "STAGE", 3, "1.0")});
    });
    service::Collector collector(*storage);
    ASSERT_EQ(collector.store(event("NEWCOMER", "STAGE", 1, "1.0").dump(), "retention-" + std::to_string(now))
                  .events,
              1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), before + 12001);

    EXPECT_EQ(service::applyRetention(*storage, 90, now), 12000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), before + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM players WHERE player IN ('OLDTIMER', 'NEWCOMER')"), 2)
        << "rollups stay";
    // A hundred days on, today's events are old too; 0 keeps everything.
    EXPECT_EQ(service::applyRetention(*storage, 0, now + 100 * 86400), 0);
    EXPECT_EQ(service::applyRetention(*storage, 90, now + 100 * 86400), before + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);
    if (std::string(storage->engine()) == "postgresql") service::foldDeltas(*storage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM daily WHERE day = '2020-01-01'"), 1);
  }
}
