#pragma once
// The maker's dashboard: what players do, read from the daily rollups (Rollups.h), drawn as SVG
// charts and tables in one page without scripts; every chart's numbers also as CSV.
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Storage.h"

namespace service {

struct Bar {
  std::string label;
  long long count = 0;
  std::string note;  // more about the bar, for its tooltip and CSV (a share, say)
};

struct NewestEvent {
  std::string received;
  std::string player;
  std::string what;   // the counter it reports, or the kind of line
  std::string value;  // as JSON text
};

// What the page is asked for; anything unreadable falls back to the default.
struct DashboardFilters {
  std::string from, to;  // days, "YYYY-MM-DD", both counted; default the last 30 days to today (UTC)
  std::string version;   // "" every version
  std::string country;   // "" every country
};
// From the query parameters "from", "to", "version", "country".
DashboardFilters readFilters(const std::map<std::string, std::string>& query, std::time_t now);

struct DayFigures {
  std::string day;
  long long newPlayers = 0, active = 0, sessions = 0, seconds = 0, videos = 0, events = 0;
  long long d1 = 0, d7 = 0, d30 = 0;  // of the players who began this day, back on the day after N days
};

struct DashboardData {
  std::string engine;
  DashboardFilters filters;
  std::string today;
  long long players = 0;  // players ever heard from (version and country filters applied)
  long long onlineNow = 0;
  long long dau = 0, wau = 0, mau = 0;  // the last day of the range, its 7 and its 30 days
  std::vector<DayFigures> days;         // every day of the range, oldest first
  DayFigures total;                     // the range summed
  // Retention over the cohorts of the range old enough to tell: returning players, cohort sizes.
  long long back[3] = {0, 0, 0}, asked[3] = {0, 0, 0};
  std::vector<Bar> stages;  // players by the highest stage reached
  std::vector<Bar> funnel;  // players reaching at least each stage group, with the share
  std::vector<Bar> stops;   // players not seen for 7 days, by the stage they stopped at
  std::vector<Bar> countries, versions;
  std::vector<std::string> versionChoices, countryChoices;
  std::vector<NewestEvent> newest;
};

DashboardData gatherDashboard(Storage& storage, std::time_t now, const DashboardFilters& filters);
std::string renderDashboard(const DashboardData& data);
// One chart's numbers ("new", "active", "videos", "sessions", "cohorts", "stages", "funnel",
// "stops", "countries", "versions") as CSV; nothing for an unknown chart.
std::optional<std::string> dashboardCsv(const DashboardData& data, const std::string& chart);

// 1234567 -> "1,234,567".
std::string withSeparators(long long n);

}  // namespace service
