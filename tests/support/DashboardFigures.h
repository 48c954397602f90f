#pragma once
// Every figure of a dashboard view in one text (the tiles, then each chart as CSV), so that two
// views can be compared whole and a difference shows where it is.
#include <string>

#include "app/service/Dashboard.h"

namespace servicetest {

inline std::string figuresOf(const service::DashboardData& d) {
  std::string out = "players " + std::to_string(d.players) + ", dau " + std::to_string(d.dau) + ", wau " +
                    std::to_string(d.wau) + ", mau " + std::to_string(d.mau) + ", online " +
                    std::to_string(d.onlineNow) + "\n";
  for (int i = 0; i < 3; ++i) out += std::to_string(d.back[i]) + "/" + std::to_string(d.asked[i]) + " ";
  out += "\nversions:";
  for (const auto& v : d.versionChoices) out += " " + v;
  out += "\ncountries:";
  for (const auto& c : d.countryChoices) out += " " + c;
  out += "\n";
  for (const char* chart : {"new", "active", "videos", "sessions", "cohorts", "stages", "funnel", "stops",
                            "countries", "versions"})
    out += std::string(chart) + ":\n" + service::dashboardCsv(d, chart).value_or("(none)");
  return out;
}

}  // namespace servicetest
