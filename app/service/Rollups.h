#pragma once
// Daily rollups, kept as events arrive in the transaction that stores them, so that the dashboard
// reads rows by the day, version and country whatever the number of events:
//   players      one row a player: first and last day, last heard from, stage reached, videos,
//                version and country, and those of the player's first day (its cohort)
//   player_days  who was heard from on which day (UTC)
//   daily        by day, version and country: new players, active players, sessions, session
//                seconds, videos watched, events; and of the players who began that day, how many
//                came back on the 1st, 7th and 30th day after
//   standing     players by last day seen, stage reached, version and country
//   day_stages   the same by last day and stage alone, for the page without filters
//   actives      by day, the changes to the players active in the 7 and the 30 days up to it: a
//                window's players are the changes summed up to its last day (noteActiveDay)
//   split_actives  the same by the players' current version and country, for the filters: a
//                player whose version or country changes takes their share along
// A player's day counts under the version and country of its first event that day (split_actives
// aside). Where several writers run at once (PostgreSQL) the counts of daily, standing,
// day_stages, stage_counts and both actives are appended to <table>_delta instead, added into the
// tables by foldDeltas() and read as table plus deltas (`shard` is always 0: a layout kept for
// counters spread over rows).
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Storage.h"

namespace service {

inline constexpr long long kSessionGapSeconds = 30 * 60;  // the game's visit timeout
inline constexpr long long kMaxCount = 9223372036854775807LL;
inline constexpr long long kWeekDays = 7, kMonthDays = 30;  // the weekly and monthly actives' windows

long long saturatingAdd(long long a, long long b);

void createRollupTables(Sql& sql, bool postgres);
// day_stages and actives (and on PostgreSQL their tables of changes), where they are missing.
void createDayTables(Sql& sql, bool postgres);
// Counts day_stages again from standing (`withDeltas`: and the changes appended to it).
void countDayStages(Sql& sql, bool withDeltas);
// Counts actives and split_actives again from player_days and the players' current version and country
// (`withDeltas`: the changes appended to them go).
void countActives(Sql& sql, bool withDeltas);

// PostgreSQL: adds the appended changes into the counting tables, in one transaction.
void foldDeltas(Storage& storage);

// Adds a stored batch, every event received at `received` ("YYYY-MM-DDTHH:MM:SSZ").
void addToRollups(Sql& sql, const std::string& received, const std::vector<nlohmann::json>& events);

// A player's country changed in the tree (users/<player>/Location/country): the standing follows.
void noteCountry(Sql& sql, const std::string& player);

// Counts the players by stage (standing, day_stages, stage_counts) again from the players table, in this
// engine's layout (a copy from the other engine).
void recountStanding(Sql& sql);

// Day numbers (days since 1970-01-01) and their "YYYY-MM-DD" text; nothing for a malformed day.
std::optional<long long> dayOf(const std::string& isoDay);
std::string isoDay(long long day);
// The day number of a "YYYY-MM-DD" column, in SQL that both engines run.
std::string dayNumberSql(const std::string& column);

}  // namespace service
