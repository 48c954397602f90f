#pragma once
// The maker's dashboard: what players do, summed by the database from the
// collected events and the tree, drawn as SVG charts in one read-only page.
#include <ctime>
#include <string>
#include <vector>

#include "Storage.h"

namespace service {

struct Bar {
  std::string label;
  long long count = 0;
};

struct NewestEvent {
  std::string received;
  std::string player;
  std::string what;   // the counter it reports, or the kind of line
  std::string value;  // as JSON text
};

struct DashboardData {
  std::string engine;
  long long players = 0;  // players who sent at least one counter
  long long events = 0;
  long long onlineNow = 0;      // players heard from in the last 30 minutes
  std::vector<Bar> stages;      // players by the highest stage they reported
  std::vector<Bar> onlineDays;  // players heard from on each of the last 14 days (UTC)
  std::vector<Bar> countries;   // players by the country of their tree record
  long long videos = 0;         // rewarded videos watched, all players together
  std::vector<Bar> videoBins;   // players by videos watched
  std::vector<Bar> retention;   // players by days playing (first to last day, inclusive)
  long long retentionUnknown = 0;
  std::vector<NewestEvent> newest;
};

// Days from the first to the last date, inclusive, as the game counts them:
// day, month and year at characters 0-1, 3-4 and 6-9; 0 when either is unreadable.
int daysPlaying(const std::string& first, const std::string& last);

DashboardData gatherDashboard(Storage& storage, std::time_t now);
std::string renderDashboard(const DashboardData& data);

}  // namespace service
