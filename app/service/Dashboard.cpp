#include "Dashboard.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Clock.h"
#include "Json.h"

namespace service {
namespace {

using nlohmann::json;

constexpr int kOnlineMinutes = 30;  // the game's visit timeout
constexpr int kDays = 14;
constexpr size_t kCountries = 12;
constexpr int kStageBars = 30;
constexpr const char* kNewest = "20";

std::string utc(std::time_t t, const char* format) { return formatTime(t, format, true); }

long long number(const SqlValue& v) {
  if (!v) return 0;
  try {
    return std::stoll(*v);
  } catch (const std::exception&) {
    return 0;
  }
}

// Only events that report a counter of a named player count as a player's.
constexpr const char* kPlayerEvents = "param IS NOT NULL AND player IS NOT NULL AND player <> ''";

// (highest value reported, players) for a counter, lowest first.
std::vector<std::pair<long long, long long>> playersByHighest(Sql& sql, const std::string& param) {
  std::vector<std::pair<long long, long long>> out;
  const std::string query =
      "SELECT best, COUNT(*) FROM (SELECT player, MAX(amount) AS best FROM events WHERE param = $1 AND " +
      std::string(kPlayerEvents) +
      " AND amount IS NOT NULL GROUP BY player) AS per_player GROUP BY best ORDER BY best";
  for (const auto& row : sql.query(query, {param})) out.emplace_back(number(row[0]), number(row[1]));
  return out;
}

// Each player's latest text for a counter.
std::map<std::string, std::string> latestText(Sql& sql, const std::string& param) {
  std::map<std::string, std::string> out;
  const std::string query =
      "SELECT player, label FROM events WHERE id IN (SELECT MAX(id) FROM events WHERE param = $1 AND " +
      std::string(kPlayerEvents) + " AND label IS NOT NULL GROUP BY player)";
  for (const auto& row : sql.query(query, {param})) out[row[0].value_or("")] = row[1].value_or("");
  return out;
}

struct Bin {
  long long low, high;  // high < 0: no upper bound
  const char* label;
};

// Videos by the bonus-egg steps (5, 15, 30, 50, 100); days by the first week, fortnight, month.
const std::vector<Bin> kVideoBins = {{0, 0, "0"},       {1, 4, "1–4"},     {5, 14, "5–14"},
                                     {15, 29, "15–29"}, {30, 49, "30–49"}, {50, 99, "50–99"},
                                     {100, -1, "100+"}};
const std::vector<Bin> kDayBins = {{1, 1, "1"},     {2, 2, "2"},       {3, 3, "3"},    {4, 7, "4–7"},
                                   {8, 14, "8–14"}, {15, 30, "15–30"}, {31, -1, "31+"}};

std::vector<Bar> binned(const std::vector<std::pair<long long, long long>>& counts,
                        const std::vector<Bin>& bins) {
  std::vector<Bar> out;
  for (const auto& bin : bins) {
    Bar bar{bin.label, 0};
    for (const auto& [value, players] : counts)
      if (value >= bin.low && (bin.high < 0 || value <= bin.high)) bar.count += players;
    out.push_back(bar);
  }
  return out;
}

std::vector<Bar> stageBars(const std::vector<std::pair<long long, long long>>& counts) {
  long long top = 0;
  for (const auto& c : counts) top = std::max(top, c.first);
  if (top < 1) return {};
  const long long width = (top + kStageBars - 1) / kStageBars;
  std::vector<Bar> out;
  for (long long low = 1; low <= top; low += width) {
    const long long high = low + width - 1;
    Bar bar{width == 1 ? std::to_string(low) : std::to_string(low) + "–" + std::to_string(high), 0};
    for (const auto& [stage, players] : counts)
      if (stage >= low && stage <= high) bar.count += players;
    out.push_back(bar);
  }
  return out;
}

std::vector<Bar> countryBars(Sql& sql) {
  std::map<std::string, long long> counts;
  // users/<id>/Location/country, written by a game built to save its records.
  for (const auto& row : sql.query("SELECT key, value FROM tree WHERE key LIKE 'users/%/Location/country'")) {
    const std::string key = row[0].value_or("");
    if (std::count(key.begin(), key.end(), '/') != 3) continue;
    const json value = parseStoredOrNull(row[1].value_or(""));
    if (value.is_string() && !value.get<std::string>().empty()) ++counts[value.get<std::string>()];
  }
  std::vector<Bar> out;
  for (const auto& [country, players] : counts) out.push_back({country, players});
  std::stable_sort(out.begin(), out.end(), [](const Bar& a, const Bar& b) { return a.count > b.count; });
  if (out.size() > kCountries) {
    Bar others{"others", 0};
    for (size_t i = kCountries - 1; i < out.size(); ++i) others.count += out[i].count;
    out.resize(kCountries - 1);
    out.push_back(others);
  }
  return out;
}

std::optional<int> dayNumber(const std::string& text) {
  if (text.size() < 10) return std::nullopt;
  int year = 0, month = 0, day = 0;
  try {
    size_t used = 0;
    year = std::stoi(text.substr(6, 4), &used);
    if (used != 4) return std::nullopt;
    month = std::stoi(text.substr(3, 2), &used);
    if (used != 2) return std::nullopt;
    day = std::stoi(text.substr(0, 2), &used);
    if (used != 2) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date).time_since_epoch().count();
}

// ---- drawing ----------------------------------------------------------------

std::string escaped(const std::string& text) {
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
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;  // not inside a UTF-8 sequence
  return text.substr(0, cut) + "…";
}

// The axis top: four gridline steps of 1, 2 or 5 times a power of ten.
long long niceTop(long long most) {
  for (long long base = 1;; base *= 10)
    for (long long m : {1, 2, 5})
      if (base * m * 4 >= most) return base * m * 4;
}

std::string emptyChart(const char* id, const std::string& message) {
  return "<p class=\"empty\" data-chart=\"" + std::string(id) + "\">" + escaped(message) + "</p>";
}

std::string columns(const char* id, const std::string& caption, const std::string& axis,
                    const std::vector<Bar>& bars) {
  if (bars.empty()) return emptyChart(id, "Nothing reported yet.");
  const double width = 640, height = 300, left = 52, right = 16, top = 30, bottom = 56;
  long long most = 0;
  for (const auto& b : bars) most = std::max(most, b.count);
  const long long ceiling = niceTop(most);
  const double plotW = width - left - right, plotH = height - top - bottom;
  const double slot = plotW / static_cast<double>(bars.size());
  const bool tilt = bars.size() > 16;
  const int font = bars.size() > 20 ? 11 : 13;
  std::ostringstream svg;
  svg << "<svg viewBox=\"0 0 " << width << ' ' << height << "\" role=\"img\" data-chart=\"" << id
      << "\" aria-label=\"" << escaped(caption) << "\">";
  for (int i = 0; i <= 4; ++i) {
    const double y = top + plotH - plotH * i / 4.0;
    svg << "<line class=\"grid\" x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\"" << y
        << "\" y2=\"" << y << "\"/><text class=\"tick\" x=\"" << left - 6 << "\" y=\"" << y + 4
        << "\" text-anchor=\"end\">" << ceiling * i / 4 << "</text>";
  }
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const double h = plotH * static_cast<double>(b.count) / static_cast<double>(ceiling);
    const double x = left + slot * static_cast<double>(i), cx = x + slot / 2, y = top + plotH - h;
    svg << "<g class=\"bar\" data-label=\"" << escaped(b.label) << "\" data-count=\"" << b.count
        << "\"><title>" << escaped(b.label) << ": " << b.count << "</title><rect x=\"" << x + slot * 0.15
        << "\" y=\"" << y << "\" width=\"" << slot * 0.7 << "\" height=\"" << h
        << "\"/><text class=\"count\" x=\"" << cx << "\" y=\"" << y - 5
        << "\" text-anchor=\"middle\" font-size=\"" << font << "\">" << b.count << "</text>";
    const double ly = top + plotH + 16;
    if (tilt)
      svg << "<text class=\"label\" x=\"" << cx << "\" y=\"" << ly << "\" text-anchor=\"end\" font-size=\""
          << font << "\" transform=\"rotate(-45 " << cx << ' ' << ly << ")\">";
    else
      svg << "<text class=\"label\" x=\"" << cx << "\" y=\"" << ly << "\" text-anchor=\"middle\" font-size=\""
          << font << "\">";
    svg << escaped(shortened(b.label, 12)) << "</text></g>";
  }
  svg << "<text class=\"axis\" x=\"" << left + plotW / 2 << "\" y=\"" << height - 6
      << "\" text-anchor=\"middle\">" << escaped(axis) << "</text></svg>";
  return svg.str();
}

std::string rows(const char* id, const std::string& caption, const std::vector<Bar>& bars) {
  if (bars.empty()) return emptyChart(id, "No player has reported a country yet.");
  const double width = 640, label = 210, right = 56, row = 28;
  const double height = row * static_cast<double>(bars.size()) + 12;
  long long most = 1;
  for (const auto& b : bars) most = std::max(most, b.count);
  std::ostringstream svg;
  svg << "<svg viewBox=\"0 0 " << width << ' ' << height << "\" role=\"img\" data-chart=\"" << id
      << "\" aria-label=\"" << escaped(caption) << "\">";
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const double y = 6 + row * static_cast<double>(i);
    const double w = (width - label - right) * static_cast<double>(b.count) / static_cast<double>(most);
    svg << "<g class=\"bar\" data-label=\"" << escaped(b.label) << "\" data-count=\"" << b.count
        << "\"><title>" << escaped(b.label) << ": " << b.count << "</title><text class=\"label\" x=\""
        << label - 8 << "\" y=\"" << y + row * 0.62 << "\" text-anchor=\"end\">"
        << escaped(shortened(b.label, 22)) << "</text><rect x=\"" << label << "\" y=\"" << y + 3
        << "\" width=\"" << w << "\" height=\"" << row - 8 << "\"/><text class=\"count\" x=\""
        << label + w + 6 << "\" y=\"" << y + row * 0.62 << "\">" << b.count << "</text></g>";
  }
  svg << "</svg>";
  return svg.str();
}

std::string card(const std::string& title, const std::string& note, const std::string& body) {
  return "<section class=\"card\"><h2>" + escaped(title) + "</h2><p class=\"note\">" + escaped(note) +
         "</p>" + body + "</section>";
}

std::string tile(const char* id, const std::string& label, long long value) {
  return "<div class=\"tile\"><span class=\"big\" data-figure=\"" + std::string(id) + "\">" +
         std::to_string(value) + "</span><span>" + escaped(label) + "</span></div>";
}

constexpr const char* kStyle = R"(
body{font-family:"DejaVu Sans",sans-serif;margin:0;background:#f3f1ea;color:#1f2328}
header{background:#2d5a3d;color:#fff;padding:14px 24px}
header h1{margin:0;font-size:24px}header p{margin:4px 0 0;font-size:14px;opacity:.85}
main{padding:16px 24px;display:grid;grid-template-columns:repeat(auto-fit,minmax(520px,1fr));gap:16px}
.tiles{grid-column:1/-1;display:flex;gap:12px;flex-wrap:wrap}
.tile{background:#fff;border-radius:8px;padding:10px 18px;min-width:140px;display:flex;flex-direction:column;font-size:14px}
.tile .big{font-size:32px;font-weight:bold;color:#2d5a3d}
.card{background:#fff;border-radius:8px;padding:12px 16px}
.card h2{margin:0;font-size:18px}.note{margin:2px 0 8px;font-size:13px;color:#555}
.wide{grid-column:1/-1}
svg{width:100%;height:auto;font-size:13px}
svg rect{fill:#3f7f58}svg .grid{stroke:#ddd}svg .tick,svg .axis{fill:#555}
svg .count{font-weight:bold;fill:#1f2328}svg .label{fill:#1f2328}
.empty{color:#777;font-style:italic}
table{border-collapse:collapse;width:100%;font-size:13px}
th,td{text-align:left;padding:4px 8px;border-bottom:1px solid #eee;word-break:break-all}
th{background:#f6f6f6}
)";

}  // namespace

int daysPlaying(const std::string& first, const std::string& last) {
  const auto a = dayNumber(first), b = dayNumber(last);
  return a && b ? *b - *a + 1 : 0;
}

DashboardData gatherDashboard(Storage& storage, std::time_t now) {
  DashboardData d;
  d.engine = storage.engine();
  const std::string firstDay = utc(now - (kDays - 1) * 86400, "%Y-%m-%d");
  storage.read([&](Sql& sql) {
    d.players = number(
        sql.query("SELECT COUNT(DISTINCT player) FROM events WHERE " + std::string(kPlayerEvents))[0][0]);
    d.events = number(sql.query("SELECT COUNT(*) FROM events")[0][0]);
    d.onlineNow = number(sql.query(
        "SELECT COUNT(DISTINCT player) FROM events WHERE received >= $1 AND " + std::string(kPlayerEvents),
        {utc(now - kOnlineMinutes * 60, "%Y-%m-%dT%H:%M:%SZ")})[0][0]);
    std::map<std::string, long long> byDay;
    for (const auto& row : sql.query("SELECT substr(received, 1, 10), COUNT(DISTINCT player) FROM events "
                                     "WHERE received >= $1 AND " +
                                         std::string(kPlayerEvents) + " GROUP BY substr(received, 1, 10)",
                                     {firstDay}))
      byDay[row[0].value_or("")] = number(row[1]);
    for (int i = kDays - 1; i >= 0; --i) {
      const std::string day = utc(now - i * 86400, "%Y-%m-%d");
      d.onlineDays.push_back({day.substr(5), byDay.count(day) ? byDay[day] : 0});
    }

    d.stages = stageBars(playersByHighest(sql, "STAGE"));

    auto videos = playersByHighest(sql, "VIDEOSWATCHEDTOTAL");
    long long withVideos = 0;
    for (const auto& [watched, players] : videos) {
      d.videos += watched * players;
      withVideos += players;
    }
    videos.emplace_back(0, std::max<long long>(0, d.players - withVideos));  // no count sent: none watched
    d.videoBins = binned(videos, kVideoBins);

    const auto firsts = latestText(sql, "DATE_FIRST"), lasts = latestText(sql, "DATE_LAST");
    std::vector<std::pair<long long, long long>> days;
    for (const auto& [player, first] : firsts) {
      const auto last = lasts.find(player);
      const int n = last == lasts.end() ? 0 : daysPlaying(first, last->second);
      if (n > 0)
        days.emplace_back(n, 1);
      else
        ++d.retentionUnknown;
    }
    d.retention = binned(days, kDayBins);

    d.countries = countryBars(sql);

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
  });
  return d;
}

std::string renderDashboard(const DashboardData& d) {
  std::ostringstream page;
  page << "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Quorble Vantry: "
          "players</title>"
       << "<meta name=\"viewport\" content=\"width=device-width\"><style>" << kStyle
       << "</style></head><body>"
       << "<header><h1>Quorble Vantry: what players do</h1><p>From the collected events and the tree ("
       << escaped(d.engine) << "), read at " << escaped(utc(std::time(nullptr), "%Y-%m-%d %H:%M UTC"))
       << ".</p></header><main>";
  page << "<div class=\"tiles\">" << tile("players", "players", d.players)
       << tile("online", "online now", d.onlineNow) << tile("videos", "rewarded videos watched", d.videos)
       << tile("events", "events stored", d.events) << "</div>";
  page << card("Players by stage reached", "Each player counted once, at the highest stage reported.",
               columns("stages", "Players by stage reached", "stage", d.stages));
  page << card("Players online by day",
               std::to_string(d.onlineNow) + " online now (heard from in the last " +
                   std::to_string(kOnlineMinutes) +
                   " minutes); below, players heard from on each of the last " + std::to_string(kDays) +
                   " days (UTC).",
               columns("online", "Players online by day", "day (month-day)", d.onlineDays));
  page << card("Rewarded videos watched",
               std::to_string(d.videos) + " videos in all; players by the videos each has watched.",
               columns("videos", "Players by rewarded videos watched", "videos watched", d.videoBins));
  page << card("Days playing (retention)",
               "Players by days from their first to their last day of play, both counted." +
                   (d.retentionUnknown ? " " + std::to_string(d.retentionUnknown) + " without readable dates."
                                       : std::string()),
               columns("retention", "Players by days playing", "days playing", d.retention));
  page << card("Countries", "Players by the country of their saved location.",
               rows("countries", "Players by country", d.countries));
  page << "<section class=\"card wide\"><h2>Newest events</h2><p class=\"note\">The last " << kNewest
       << " lines received, newest first.</p>";
  if (d.newest.empty()) {
    page << emptyChart("newest", "No events yet.");
  } else {
    page << "<table "
            "data-chart=\"newest\"><tr><th>received</th><th>player</th><th>counter</th><th>value</th></tr>";
    for (const auto& e : d.newest)
      page << "<tr><td>" << escaped(e.received) << "</td><td>" << escaped(e.player) << "</td><td>"
           << escaped(e.what) << "</td><td>" << escaped(e.value) << "</td></tr>";
    page << "</table>";
  }
  page << "</section></main></body></html>";
  return page.str();
}

}  // namespace service
