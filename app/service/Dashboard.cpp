#include "Dashboard.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>
#include <utility>

#include "Clock.h"
#include "Json.h"
#include "Rollups.h"
#include "Url.h"

namespace service {
namespace {

using nlohmann::json;

constexpr int kOnlineMinutes = 30;  // the game's visit timeout
constexpr long long kDefaultDays = 30;
constexpr long long kLongestRange = 366;
constexpr long long kGoneDays = 7;  // a player not seen for this long has stopped
constexpr size_t kTopRows = 12;
constexpr int kStageBars = 30;
constexpr const char* kNewest = "20";
constexpr int kRetentionDays[3] = {1, 7, 30};

std::string utc(std::time_t t, const char* format) { return formatTime(t, format, true); }

// A sum the database made may pass the 64-bit range (PostgreSQL adds bigints as numerics): it
// stops at the largest number, as the sums made here do.
long long number(const SqlValue& v) {
  if (!v) return 0;
  try {
    return std::stoll(*v);
  } catch (const std::out_of_range&) {
    return v->starts_with('-') ? -kMaxCount - 1 : kMaxCount;
  } catch (const std::exception&) {
    return 0;
  }
}

void addTo(long long& sum, long long n) { sum = saturatingAdd(sum, n); }

// The filters as SQL: " AND version = $n" and so on, numbered after `params`.
std::string filterSql(const DashboardFilters& f, SqlParams& params, const std::string& prefix = "") {
  std::string out;
  if (!f.version.empty()) {
    params.emplace_back(f.version);
    out += " AND " + prefix + "version = $" + std::to_string(params.size());
  }
  if (!f.country.empty()) {
    params.emplace_back(f.country);
    out += " AND " + prefix + "country = $" + std::to_string(params.size());
  }
  return out;
}

long long countOf(Sql& sql, const std::string& query, const SqlParams& params) {
  const auto rows = sql.query(query, params);
  return rows.empty() ? 0 : number(rows[0][0]);
}

// A counting table as read: on PostgreSQL the table and its changes not yet added up.
using TableOf = std::function<std::string(const std::string&)>;

// `values` by `key`, for the caller to add up by key: summed where they are (`inDatabase`, for
// PostgreSQL, whose rows travel; its numerics do not wrap), else row by row (SQLite's rows do not
// travel, and its SUM fails past the 64-bit range).
std::string summedBy(bool inDatabase, const std::string& key, const std::vector<std::string>& values,
                     const std::string& fromWhere) {
  std::string out = "SELECT " + key;
  for (const auto& v : values) out += inDatabase ? ", SUM(" + v + ")" : ", " + v;
  return out + " FROM " + fromWhere + (inDatabase ? " GROUP BY " + key : "");
}

// Stage groups of equal width, at most kStageBars of them, from 1 to the highest stage.
struct StageGroups {
  long long top = 0, width = 1;
  size_t of(long long stage) const { return static_cast<size_t>((stage - 1) / width); }
  std::vector<Bar> bars() const {
    std::vector<Bar> out;
    for (long long low = 1; top >= 1;) {
      const long long high = low > top - (width - 1) ? top : low + width - 1;
      out.push_back(
          {width == 1 ? withSeparators(low) : withSeparators(low) + "–" + withSeparators(high), 0, ""});
      if (high >= top) break;
      low = high + 1;
    }
    return out;
  }
};

std::vector<Bar> largestFirst(const std::map<std::string, long long>& counts, const char* unknown) {
  std::vector<Bar> out;
  for (const auto& [name, players] : counts) out.push_back({name.empty() ? unknown : name, players, ""});
  std::stable_sort(out.begin(), out.end(), [](const Bar& a, const Bar& b) { return a.count > b.count; });
  if (out.size() > kTopRows) {
    Bar others{"others", 0, ""};
    for (size_t i = kTopRows - 1; i < out.size(); ++i) addTo(others.count, out[i].count);
    out.resize(kTopRows - 1);
    out.push_back(others);
  }
  return out;
}

std::string percent(long long part, long long whole) {
  if (whole <= 0) return "–";
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(1);
  s << 100.0 * static_cast<double>(part) / static_cast<double>(whole) << "%";
  return s.str();
}

std::string duration(long long seconds) {
  const long long m = seconds / 60, s = seconds % 60;
  return withSeparators(m) + " min " + (s < 10 ? "0" : "") + std::to_string(s) + " s";
}

// ---- drawing ----------------------------------------------------------------

std::string escaped(const std::string& text) {
  // Quotes are replaced as well as tag characters because the result also goes into attributes
  // such as data-label. Each input character is looked at once, so the ampersand of a new entity
  // is not escaped again.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Names from players are cut for the axis; the whole name stays in the bar's tooltip.
std::string shortened(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  // The limit is in bytes. For a text of two-byte letters and a limit of 3, byte 3 is the second
  // half of a letter, so the cut moves back to 2 and one whole letter remains.
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;  // not inside a UTF-8 sequence
  return text.substr(0, cut) + "…";
}

// Characters drawn, counting a UTF-8 sequence once.
size_t shownLength(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The axis top: four gridline steps of 1, 2 or 5 times a power of ten, or the largest number.
long long niceTop(long long most) {
  for (long long base = 1; base <= kMaxCount / 50; base *= 10)
    for (long long m : {1, 2, 5})
      if (base * m * 4 >= most) return base * m * 4;
  return kMaxCount;
}

// Carries the same data-chart mark as a drawn chart, so the chart can be found on the page either
// way. The id is not escaped and should stay a literal.
std::string emptyChart(const char* id, const std::string& message) {
  return "<p class=\"empty\" data-chart=\"" + std::string(id) + "\">" + escaped(message) + "</p>";
}

std::string title(const Bar& b) {
  return escaped(b.label) + ": " + withSeparators(b.count) +
         (b.note.empty() ? "" : " (" + escaped(b.note) + ")");
}

// Columns whose numbers and labels never run into each other: a number is written above its
// column only where it fits, labels are thinned out to every n-th, and the axis is as wide as
// its longest number.
std::string columns(const char* id, const std::string& caption, const std::string& axis,
                    const std::vector<Bar>& bars) {
  if (bars.empty()) return emptyChart(id, "Nothing reported yet.");
  long long most = 0;
  for (const auto& b : bars) most = std::max(most, b.count);
  const long long ceiling = std::max(1LL, niceTop(most));
  const double charWidth = 7.2;  // 12 px DejaVu Sans digits, with room
  const double width = 640, right = 16, top = 30, bottom = 62, height = 300;
  size_t longest = 1;
  for (const auto& b : bars) longest = std::max(longest, shownLength(shortened(b.label, 12)));
  const double labelLength = charWidth * static_cast<double>(longest);
  // Room for the tick numbers, and for the first label when it lies at 45 degrees.
  const double left = std::max(14 + charWidth * static_cast<double>(withSeparators(ceiling).size()),
                               std::min(labelLength * 0.75 + 8, 90.0));
  const double plotW = width - left - right, plotH = height - top - bottom;
  const double slot = plotW / static_cast<double>(bars.size());
  // Labels lie flat where they fit, else at 45 degrees, one every `every` columns so that even
  // the boxes around them keep apart.
  const bool tilt = labelLength > slot * 0.95;
  const double labelRoom = tilt ? (labelLength + 14) * 0.72 + 4 : labelLength + 6;
  const size_t every = std::max<size_t>(1, static_cast<size_t>(std::ceil(labelRoom / slot)));
  std::ostringstream svg;
  svg << "<div class=\"chart\"><svg viewBox=\"0 0 " << width << ' ' << height
      << "\" role=\"img\" data-chart=\"" << id << "\" aria-label=\"" << escaped(caption) << "\">";
  for (int i = 0; i <= 4; ++i) {
    const double y = top + plotH - plotH * i / 4.0;
    svg << "<line class=\"grid\" x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\"" << y
        << "\" y2=\"" << y << "\"/><text class=\"tick\" x=\"" << left - 6 << "\" y=\"" << y + 4
        << "\" text-anchor=\"end\">" << withSeparators(ceiling / 4 * i + (i == 4 ? ceiling % 4 : 0))
        << "</text>";
  }
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const double h = plotH * static_cast<double>(b.count) / static_cast<double>(ceiling);
    const double x = left + slot * static_cast<double>(i), cx = x + slot / 2, y = top + plotH - h;
    const std::string count = withSeparators(b.count);
    svg << "<g class=\"bar\" data-label=\"" << escaped(b.label) << "\" data-count=\"" << b.count
        << "\"><title>" << title(b) << "</title><rect x=\"" << x + slot * 0.15 << "\" y=\"" << y
        << "\" width=\"" << slot * 0.7 << "\" height=\"" << h << "\"/>";
    if (charWidth * static_cast<double>(count.size()) <= slot * 0.98)
      svg << "<text class=\"count\" x=\"" << cx << "\" y=\"" << y - 5 << "\" text-anchor=\"middle\">" << count
          << "</text>";
    if (i % every == 0) {
      const double ly = top + plotH + 16;
      svg << "<text class=\"label\" x=\"" << cx << "\" y=\"" << ly << "\" text-anchor=\""
          << (tilt ? "end" : "middle") << "\"";
      if (tilt) svg << " transform=\"rotate(-45 " << cx << ' ' << ly << ")\"";
      svg << ">" << escaped(shortened(b.label, 12)) << "</text>";
    }
    svg << "</g>";
  }
  svg << "<text class=\"axis\" x=\"" << left + plotW / 2 << "\" y=\"" << height - 4
      << "\" text-anchor=\"middle\">" << escaped(axis) << "</text></svg>";
  return svg.str();
}

std::string rows(const char* id, const std::string& caption, const std::vector<Bar>& bars, const char* none) {
  if (bars.empty()) return emptyChart(id, none);
  long long most = 1;
  size_t widest = 1;
  for (const auto& b : bars) {
    most = std::max(most, b.count);
    widest = std::max(widest, withSeparators(b.count).size());
  }
  const double width = 640, label = 210, row = 28;
  const double right = 12 + 7.2 * static_cast<double>(widest);
  const double height = row * static_cast<double>(bars.size()) + 12;
  std::ostringstream svg;
  svg << "<div class=\"chart\"><svg viewBox=\"0 0 " << width << ' ' << height
      << "\" role=\"img\" data-chart=\"" << id << "\" aria-label=\"" << escaped(caption) << "\">";
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const double y = 6 + row * static_cast<double>(i);
    const double w = (width - label - right) * static_cast<double>(b.count) / static_cast<double>(most);
    svg << "<g class=\"bar\" data-label=\"" << escaped(b.label) << "\" data-count=\"" << b.count
        << "\"><title>" << title(b) << "</title><text class=\"label\" x=\"" << label - 8 << "\" y=\""
        << y + row * 0.62 << "\" text-anchor=\"end\">" << escaped(shortened(b.label, 22))
        << "</text><rect x=\"" << label << "\" y=\"" << y + 3 << "\" width=\"" << w << "\" height=\""
        << row - 8 << "\"/><text class=\"count\" x=\"" << label + w + 6 << "\" y=\"" << y + row * 0.62
        << "\">" << withSeparators(b.count) << "</text></g>";
  }
  svg << "</svg></div>";
  return svg.str();
}

std::string query(const DashboardFilters& f, const std::string& csv = "") {
  std::string q = "?from=" + f.from + "&to=" + f.to;
  if (!f.version.empty()) q += "&version=" + percentEncode(f.version);
  if (!f.country.empty()) q += "&country=" + percentEncode(f.country);
  if (!csv.empty()) q += "&csv=" + csv;
  return escaped(q);
}

std::string card(const DashboardData& d, const char* csv, const std::string& heading, const std::string& note,
                 const std::string& body, bool wide = false) {
  return std::string("<section class=\"card") + (wide ? " wide" : "") + "\"><h2>" + escaped(heading) +
         " <a class=\"csv\" href=\"/dashboard" + query(d.filters, csv) + "\">CSV</a></h2><p class=\"note\">" +
         escaped(note) + "</p>" + body + "</section>";
}

std::string tile(const char* id, const std::string& label, const std::string& value) {
  return "<div class=\"tile\"><span class=\"big\" data-figure=\"" + std::string(id) + "\">" + escaped(value) +
         "</span><span>" + escaped(label) + "</span></div>";
}

std::string choice(const char* name, const char* all, const std::vector<std::string>& options,
                   const std::string& chosen) {
  std::string out = "<select name=\"" + std::string(name) + "\"><option value=\"\">" + all + "</option>";
  // "" asks for every one: players of no known version or country are counted only there.
  for (const auto& o : options)
    if (!o.empty())
      out += "<option value=\"" + escaped(o) + "\"" + (o == chosen ? " selected" : "") + ">" + escaped(o) +
             "</option>";
  return out + "</select>";
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos &&
      (text.empty() || (text[0] != '=' && text[0] != '+' && text[0] != '-' && text[0] != '@')))
    return text;
  std::string out = "\"";
  // A leading formula character is kept from a spreadsheet by a quote mark in front.
  if (!text.empty() && std::string("=+-@").find(text[0]) != std::string::npos) out += '\'';
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

constexpr const char* kStyle = R"(
body{font-family:"DejaVu Sans",sans-serif;margin:0;background:#f3f1ea;color:#1f2328}
header{background:#2d5a3d;color:#fff;padding:14px 24px}
header h1{margin:0;font-size:24px}header p{margin:4px 0 0;font-size:14px;opacity:.85}
form{display:flex;gap:10px;flex-wrap:wrap;align-items:end;margin-top:10px;font-size:14px}
form label{display:flex;flex-direction:column;gap:2px}
main{padding:16px 24px;display:grid;grid-template-columns:repeat(auto-fit,minmax(min(520px,100%),1fr));gap:16px}
.tiles{grid-column:1/-1;display:flex;gap:12px;flex-wrap:wrap}
.tile{background:#fff;border-radius:8px;padding:10px 18px;min-width:140px;display:flex;flex-direction:column;font-size:14px}
.tile .big{font-size:28px;font-weight:bold;color:#2d5a3d;white-space:nowrap}
.card{background:#fff;border-radius:8px;padding:12px 16px;min-width:0}
.card h2{margin:0;font-size:18px}.note{margin:2px 0 8px;font-size:13px;color:#555}
.csv{font-size:12px;font-weight:normal;margin-left:8px;color:#2d5a3d}
.wide{grid-column:1/-1}
.chart{overflow-x:auto}
svg{width:100%;min-width:580px;height:auto;font-size:12px}
svg rect{fill:#3f7f58}svg .grid{stroke:#ddd}svg .tick,svg .axis{fill:#555}
svg .count{font-weight:bold;fill:#1f2328}svg .label{fill:#1f2328}
.empty{color:#777;font-style:italic}
.scroll{overflow-x:auto}
table{border-collapse:collapse;width:100%;font-size:13px}
th,td{text-align:left;padding:4px 8px;border-bottom:1px solid #eee;word-break:break-all}
td.n,th.n{text-align:right;word-break:normal;white-space:nowrap}
th{background:#f6f6f6}
)";

}  // namespace

std::string withSeparators(long long n) {
  const bool negative = n < 0;
  std::string digits = std::to_string(n);
  if (negative) digits.erase(0, 1);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

DashboardFilters readFilters(const std::map<std::string, std::string>& query, std::time_t now) {
  auto get = [&](const char* name) {
    const auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
  };
  DashboardFilters f;
  const long long today = static_cast<long long>(now) / 86400;
  auto to = dayOf(get("to"));
  if (get("to").size() != 10 || !to || *to > today) to = today;
  auto from = dayOf(get("from"));
  if (get("from").size() != 10 || !from || *from > *to) from = *to - (kDefaultDays - 1);
  if (*to - *from >= kLongestRange) from = *to - (kLongestRange - 1);
  f.from = isoDay(*from);
  f.to = isoDay(*to);
  f.version = get("version").substr(0, 200);
  f.country = get("country").substr(0, 200);
  return f;
}

namespace {

// The players by last day: by stage, those seen in the last kGoneDays days (the rest have
// stopped) and, when the range ends today, the actives of its 7 and 30 days. Without filters from
// the rows by day and stage alone (a few thousand, whatever the number of players), in one read;
// filtered, PostgreSQL reads the month's rows once, and SQLite, whose GROUP BY sorts them, sums
// the month apart and groups only the last days.
struct Standings {
  std::map<long long, long long> recent;  // stage -> players seen since kGoneDays ago
  long long week = 0, month = 0;
};

Standings readStandings(Sql& sql, const DashboardFilters& f, long long today, bool toToday,
                        const TableOf& from, bool postgres) {
  const std::string recent = isoDay(today - kGoneDays), week = isoDay(today - (kWeekDays - 1)),
                    month = isoDay(today - (kMonthDays - 1));
  const bool apart = !postgres && !(f.version.empty() && f.country.empty());
  SqlParams params{week, recent, toToday && !apart ? std::min(month, recent) : recent};
  const std::string filters = filterSql(f, params);
  const std::string table = from(filters.empty() ? "day_stages" : "standing");
  Standings out;
  for (const auto& row :
       sql.query("SELECT stage, SUM(CASE WHEN last_day >= $1 THEN players ELSE 0 END), "
                 "SUM(CASE WHEN last_day >= $2 THEN players ELSE 0 END), SUM(players) FROM " +
                     table + " WHERE last_day >= $3" + filters + " GROUP BY stage",
                 params)) {
    addTo(out.recent[number(row[0])], number(row[2]));
    if (!toToday || apart) continue;
    addTo(out.week, number(row[1]));
    addTo(out.month, number(row[3]));
  }
  if (toToday && apart) {
    SqlParams sums{week, month};
    const auto rows =
        sql.query("SELECT SUM(CASE WHEN last_day >= $1 THEN players ELSE 0 END), SUM(players) FROM " + table +
                      " WHERE last_day >= $2" + filterSql(f, sums),
                  sums);
    if (!rows.empty()) {
      out.week = number(rows[0][0]);
      out.month = number(rows[0][1]);
    }
  }
  return out;
}

// Stages, countries and versions from the players by stage (and, without filters, the versions and
// countries to choose from) in one read; who stopped is everyone but the players seen in the last
// days.
void readStages(Sql& sql, const DashboardFilters& filters, const Standings& standings, const TableOf& from,
                DashboardData& d) {
  SqlParams params;
  const std::string where = " WHERE 1 = 1" + filterSql(filters, params);
  StageGroups groups;
  std::map<long long, long long> byStage;
  std::map<std::string, long long> countries, versions;
  for (const auto& row :
       sql.query("SELECT stage, version, country, players FROM " + from("stage_counts") + where, params)) {
    const long long stage = number(row[0]), players = number(row[3]);
    addTo(d.players, players);
    groups.top = std::max(groups.top, stage);
    addTo(byStage[stage], players);
    addTo(versions[row[1].value_or("")], players);
    addTo(countries[row[2].value_or("")], players);
  }
  groups.width = groups.top / kStageBars + (groups.top % kStageBars != 0);
  d.stages = d.stops = groups.bars();
  for (const auto& [stage, players] : byStage) {
    if (stage < 1) continue;
    addTo(d.stages[groups.of(stage)].count, players);
    addTo(d.stops[groups.of(stage)].count, players);
  }
  for (const auto& [stage, players] : standings.recent)
    if (stage >= 1 && stage <= groups.top) addTo(d.stops[groups.of(stage)].count, -players);
  d.funnel = d.stages;
  long long reaching = 0;
  for (size_t i = d.funnel.size(); i-- > 0;) {
    addTo(reaching, d.stages[i].count);
    d.funnel[i].label = "≥ " + d.funnel[i].label.substr(0, d.funnel[i].label.find("–"));
    d.funnel[i].count = reaching;
    d.funnel[i].note = percent(reaching, d.players) + " of players";
  }
  d.countries = largestFirst(countries, "unknown");
  d.versions = largestFirst(versions, "unknown");
  // Every version and country seen, to choose from: without filters the ones just summed.
  if (filters.version.empty() && filters.country.empty()) {
    for (const auto& kv : versions) d.versionChoices.push_back(kv.first);
    for (const auto& kv : countries) d.countryChoices.push_back(kv.first);
    return;
  }
  for (const auto& row : sql.query("SELECT 1, version FROM " + from("stage_counts") +
                                   " GROUP BY version UNION ALL SELECT 2, country FROM " +
                                   from("stage_counts") + " GROUP BY country"))
    (number(row[0]) == 1 ? d.versionChoices : d.countryChoices).push_back(row[1].value_or(""));
  std::sort(d.versionChoices.begin(), d.versionChoices.end());
  std::sort(d.countryChoices.begin(), d.countryChoices.end());
}

// The last lines received, newest first.
void readNewest(Sql& sql, DashboardData& d) {
  for (const auto& row :
       sql.query(std::string("SELECT received, body FROM events ORDER BY id DESC LIMIT ") + kNewest)) {
    const json body = parseStoredOrNull(row[1].value_or(""));
    NewestEvent e{row[0].value_or(""), "", "", ""};
    if (body.is_object()) {
      if (body.contains("user") && body["user"].is_string()) e.player = body["user"].get<std::string>();
      if (body.contains("param") && body["param"].is_string())
        e.what = body["param"].get<std::string>();
      else if (body.contains("type") && body["type"].is_string())
        e.what = body["type"].get<std::string>();
      if (body.contains("value"))
        e.value = body["value"].dump(-1, ' ', false, json::error_handler_t::replace);
    }
    d.newest.push_back(std::move(e));
  }
}

}  // namespace

DashboardData gatherDashboard(Storage& storage, std::time_t now, const DashboardFilters& filters) {
  DashboardData d;
  d.engine = storage.engine();
  d.filters = filters;
  d.today = utc(now, "%Y-%m-%d");
  const long long today = static_cast<long long>(now) / 86400;
  const long long first = dayOf(filters.from).value_or(today), last = dayOf(filters.to).value_or(today);
  // The counts and the changes appended to them since the last fold (Rollups.h).
  const bool deltas = std::string(storage.engine()) == "postgresql";
  auto from = [&](const std::string& table) {
    return deltas ? "(SELECT * FROM " + table + " UNION ALL SELECT * FROM " + table + "_delta) AS " + table
                  : table;
  };
  storage.read([&](Sql& sql) {
    // Day by day, summed over versions and countries.
    std::map<std::string, DayFigures> byDay;
    SqlParams params{filters.from, filters.to};
    const std::string where = filterSql(filters, params);
    for (const auto& row : sql.query(
             summedBy(deltas, "day",
                      {"new_players", "active", "sessions", "seconds", "videos", "events", "d1", "d7", "d30"},
                      from("daily") + " WHERE day >= $1 AND day <= $2" + where),
             params)) {
      DayFigures& f = byDay[row[0].value_or("")];
      addTo(f.newPlayers, number(row[1]));
      addTo(f.active, number(row[2]));
      addTo(f.sessions, number(row[3]));
      addTo(f.seconds, number(row[4]));
      addTo(f.videos, number(row[5]));
      addTo(f.events, number(row[6]));
      addTo(f.d1, number(row[7]));
      addTo(f.d7, number(row[8]));
      addTo(f.d30, number(row[9]));
    }
    for (long long day = first; day <= last; ++day) {
      DayFigures f = byDay[isoDay(day)];
      f.day = isoDay(day);
      for (auto [sum, part] : {std::pair{&d.total.newPlayers, f.newPlayers},
                               {&d.total.active, f.active},
                               {&d.total.sessions, f.sessions},
                               {&d.total.seconds, f.seconds},
                               {&d.total.videos, f.videos},
                               {&d.total.events, f.events}})
        addTo(*sum, part);
      const long long back[3] = {f.d1, f.d7, f.d30};
      for (int i = 0; i < 3; ++i) {
        if (day + kRetentionDays[i] > today) continue;  // too young to tell
        addTo(d.back[i], back[i]);
        addTo(d.asked[i], f.newPlayers);
      }
      d.days.push_back(f);
    }
    d.dau = d.days.empty() ? 0 : d.days.back().active;
    // Up to today the week and the month are the players last seen since their first day; for a
    // range that ends earlier, the changes summed up to its last day (filtered, those kept under
    // the players' current version and country).
    const bool toToday = filters.to >= d.today;
    const Standings standings = readStandings(sql, filters, today, toToday, from, deltas);
    if (toToday) {
      d.wau = standings.week;
      d.mau = standings.month;
    } else {
      SqlParams params{filters.to};
      const std::string filtered = filterSql(filters, params);
      const auto rows =
          sql.query("SELECT SUM(week), SUM(month) FROM " +
                        from(filtered.empty() ? "actives" : "split_actives") + " WHERE day <= $1" + filtered,
                    params);
      if (!rows.empty()) {
        d.wau = number(rows[0][0]);
        d.mau = number(rows[0][1]);
      }
    }

    // Unfiltered, the few entries of the last minutes in the index by moment; filtered, the day as
    // well, so that the count reads only the index of the last days for that version or country.
    const std::time_t since = now - kOnlineMinutes * 60;
    SqlParams online{utc(since, "%Y-%m-%dT%H:%M:%SZ")};
    if (!filters.version.empty() || !filters.country.empty()) online.emplace_back(utc(since, "%Y-%m-%d"));
    const std::string sinceDay = online.size() > 1 ? " AND last_day >= $2" : "";
    d.onlineNow = countOf(
        sql, "SELECT COUNT(*) FROM players WHERE last_seen >= $1" + sinceDay + filterSql(filters, online),
        online);

    readStages(sql, filters, standings, from, d);

    readNewest(sql, d);
  });
  return d;
}

namespace {

std::vector<Bar> perDay(const DashboardData& d, long long DayFigures::*field) {
  std::vector<Bar> out;
  for (const auto& f : d.days) out.push_back({f.day.substr(5), f.*field, f.day});
  return out;
}

}  // namespace

std::optional<std::string> dashboardCsv(const DashboardData& d, const std::string& chart) {
  std::ostringstream out;
  auto bars = [&](const char* head, const std::vector<Bar>& list) {
    out << head << "\n";
    for (const auto& b : list)
      out << csvField(b.label) << "," << b.count << (b.note.empty() ? "" : "," + csvField(b.note)) << "\n";
  };
  auto days = [&](const char* head, long long DayFigures::*field) {
    out << "day," << head << "\n";
    for (const auto& f : d.days) out << f.day << "," << f.*field << "\n";
  };
  if (chart == "new") {
    days("new_players", &DayFigures::newPlayers);
  } else if (chart == "active") {
    days("active_players", &DayFigures::active);
  } else if (chart == "videos") {
    days("rewarded_videos", &DayFigures::videos);
  } else if (chart == "sessions") {
    out << "day,active_players,sessions,session_seconds\n";
    for (const auto& f : d.days)
      out << f.day << "," << f.active << "," << f.sessions << "," << f.seconds << "\n";
  } else if (chart == "cohorts") {
    out << "first_day,new_players,back_day_1,back_day_7,back_day_30\n";
    const long long today = dayOf(d.today).value_or(0);
    for (const auto& f : d.days) {
      const long long day = dayOf(f.day).value_or(0);
      out << f.day << "," << f.newPlayers;
      const long long back[3] = {f.d1, f.d7, f.d30};
      for (int i = 0; i < 3; ++i)
        out << "," << (day + kRetentionDays[i] > today ? "" : std::to_string(back[i]));
      out << "\n";
    }
  } else if (chart == "stages") {
    bars("stage,players", d.stages);
  } else if (chart == "funnel") {
    bars("stage,players,share", d.funnel);
  } else if (chart == "stops") {
    bars("stage,players", d.stops);
  } else if (chart == "countries") {
    bars("country,players", d.countries);
  } else if (chart == "versions") {
    bars("version,players", d.versions);
  } else {
    return std::nullopt;
  }
  return out.str();
}

namespace {

// `part` over `whole` with two decimals, or a dash when there is no whole.
std::string ratioText(long long part, long long whole) {
  if (whole == 0) return "–";
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(2);
  s << static_cast<double>(part) / static_cast<double>(whole);
  return s.str();
}

}  // namespace

std::string renderDashboard(const DashboardData& d) {
  std::ostringstream page;
  const DashboardFilters& f = d.filters;
  page << "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Quorble Vantry: "
          "players</title>"
       << "<meta name=\"viewport\" content=\"width=device-width\"><style>" << kStyle
       << "</style></head><body>"
       << "<header><h1>Quorble Vantry: what players do</h1><p>From the daily rollups (" << escaped(d.engine)
       << "), " << escaped(f.from) << " to " << escaped(f.to) << " (UTC), read at "
       << escaped(utc(std::time(nullptr), "%Y-%m-%d %H:%M UTC")) << ".</p>"
       << "<form method=\"get\" action=\"/dashboard\"><label>from<input type=\"date\" name=\"from\" value=\""
       << escaped(f.from) << "\"></label><label>to<input type=\"date\" name=\"to\" value=\"" << escaped(f.to)
       << "\"></label><label>version" << choice("version", "every version", d.versionChoices, f.version)
       << "</label><label>country" << choice("country", "every country", d.countryChoices, f.country)
       << "</label><button type=\"submit\">Show</button></form></header><main>";
  const long long sessions = d.total.sessions;
  page << "<div class=\"tiles\">" << tile("players", "players", withSeparators(d.players))
       << tile("new", "new players in the range", withSeparators(d.total.newPlayers))
       << tile("dau", "active on " + f.to.substr(5), withSeparators(d.dau))
       << tile("wau", "active in the 7 days to it", withSeparators(d.wau))
       << tile("mau", "active in the 30 days to it", withSeparators(d.mau))
       << tile("online", "online now", withSeparators(d.onlineNow))
       << tile("d1", "back on day 1", percent(d.back[0], d.asked[0]))
       << tile("d7", "back on day 7", percent(d.back[1], d.asked[1]))
       << tile("d30", "back on day 30", percent(d.back[2], d.asked[2]))
       << tile("sessions", "sessions a player a day", ratioText(sessions, d.total.active))
       << tile("length", "a session on average", sessions ? duration(d.total.seconds / sessions) : "–")
       << tile("videos", "rewarded videos in the range", withSeparators(d.total.videos))
       << tile("events", "player events in the range", withSeparators(d.total.events)) << "</div>";
  page << card(d, "new", "New players a day", "Players heard from for the first time, by day.",
               columns("new", "New players a day", "day (month-day)", perDay(d, &DayFigures::newPlayers)));
  page << card(d, "active", "Active players a day",
               withSeparators(d.dau) + " on the last day, " + withSeparators(d.wau) + " in its week, " +
                   withSeparators(d.mau) + " in its 30 days.",
               columns("active", "Active players a day", "day (month-day)", perDay(d, &DayFigures::active)));
  page << card(d, "videos", "Rewarded videos a day",
               withSeparators(d.total.videos) + " videos watched in the range.",
               columns("videos", "Rewarded videos a day", "day (month-day)", perDay(d, &DayFigures::videos)));
  page << card(d, "sessions", "Sessions a day",
               "A session ends after " + std::to_string(kSessionGapSeconds / 60) +
                   " minutes without an event, or at midnight (UTC).",
               columns("sessions", "Sessions a day", "day (month-day)", perDay(d, &DayFigures::sessions)));
  page << card(d, "funnel", "Stage funnel",
               "Players who reached at least each stage, and their share of all players.",
               columns("funnel", "Players reaching each stage", "stage reached", d.funnel));
  page << card(d, "stops", "Where players stop",
               "Players not seen for " + std::to_string(kGoneDays) + " days, by the last stage they reached.",
               columns("stops", "Players who stopped, by stage", "stage", d.stops));
  page << card(d, "countries", "Countries", "Players by the country of their saved location.",
               rows("countries", "Players by country", d.countries, "No player has been heard from yet."));
  page << card(d, "versions", "Game versions", "Players by the version they last played.",
               rows("versions", "Players by version", d.versions, "No player has been heard from yet."));

  page << card(
      d, "cohorts", "Cohorts by first day",
      "Players who began each day, and how many came back exactly 1, 7 and 30 days later.",
      [&] {
        std::ostringstream t;
        const long long today = dayOf(d.today).value_or(0);
        t << "<div class=\"scroll\"><table data-chart=\"cohorts\"><tr><th>first day</th><th class=\"n\">new "
             "players</th><th class=\"n\">day 1</th><th class=\"n\">day 7</th><th class=\"n\">day "
             "30</th></tr>";
        for (auto it = d.days.rbegin(); it != d.days.rend(); ++it) {
          const long long day = dayOf(it->day).value_or(0);
          t << "<tr><td>" << it->day << "</td><td class=\"n\">" << withSeparators(it->newPlayers) << "</td>";
          const long long back[3] = {it->d1, it->d7, it->d30};
          for (int i = 0; i < 3; ++i) {
            t << "<td class=\"n\">";
            if (day + kRetentionDays[i] > today || it->newPlayers == 0)
              t << "–";
            else
              t << withSeparators(back[i]) << " (" << percent(back[i], it->newPlayers) << ")";
            t << "</td>";
          }
          t << "</tr>";
        }
        t << "</table></div>";
        return t.str();
      }(),
      true);

  page << "<section class=\"card wide\"><h2>Newest events</h2><p class=\"note\">The last " << kNewest
       << " lines received, newest first.</p>";
  if (d.newest.empty()) {
    page << emptyChart("newest", "No events yet.");
  } else {
    page << "<div class=\"scroll\"><table "
            "data-chart=\"newest\"><tr><th>received</th><th>player</th><th>counter</th><th>value</th></tr>";
    for (const auto& e : d.newest)
      page << "<tr><td>" << escaped(e.received) << "</td><td>" << escaped(e.player) << "</td><td>"
           << escaped(e.what) << "</td><td>" << escaped(e.value) << "</td></tr>";
    page << "</table></div>";
  }
  page << "</section></main></body></html>";
  return page.str();
}

}  // namespace service
