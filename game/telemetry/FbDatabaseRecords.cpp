// The player's records and the texts they carry.
#include <chrono>
#include <cmath>
#include <optional>

#include "game/telemetry/FbDatabase.h"
#include "platform/services/Preferences.h"

namespace game {

namespace {

using Json = nlohmann::ordered_json;

// The range of a standard duration, in milliseconds.
constexpr double kMaxMilliseconds = 922337203685477.0;

std::string twoDigits(unsigned long long v) {
  // Pads only single digits, so 7 becomes "07"; longer numbers are not cut.
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// The standard duration form: [-][d.]hh:mm:ss[.fffffff], rounded to the millisecond.
std::string durationText(float minutes) {
  // Not-a-number counts as zero. One minute is 60000 ms, so 1.5 becomes 90000.
  double ms = std::isnan(minutes) ? 0.0 : std::round(static_cast<double>(minutes) * 60000.0);
  // The clamp also catches infinities, and it keeps the conversion to an integer below within
  // range.
  ms = std::fmax(-kMaxMilliseconds, std::fmin(kMaxMilliseconds, ms));
  const bool negative = ms < 0;
  const auto total = static_cast<unsigned long long>(std::fabs(ms));
  const unsigned long long days = total / 86400000ULL;
  std::string text = negative ? "-" : "";
  // The day part appears only from 24 hours up. 1500 minutes are 90000000 ms, which is 1 day and
  // 25 % 24 = 1 hour, giving "1.01:00:00".
  if (days > 0) text += std::to_string(days) + ".";
  text += twoDigits(total / 3600000ULL % 24) + ":" + twoDigits(total / 60000ULL % 60) + ":" +
          twoDigits(total / 1000ULL % 60);
  if (const unsigned long long fraction = total % 1000ULL; fraction > 0) {
    // The fraction has seven digits, so milliseconds are scaled by 10000 and padded on the left:
    // 250 becomes "2500000" and 5 becomes "0050000".
    std::string digits = std::to_string(fraction * 10000ULL);
    text += "." + std::string(7 - digits.size(), '0') + digits;
  }
  return text;
}

// Guards the std::stoi calls in dayNumber, which would otherwise throw on letters and accept a
// sign or leading spaces.
bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "dd/MM/yyyy", with anything after the year ignored, as a day number.
std::optional<long long> dayNumber(const std::string& text) {
  // Ten characters cover the full date, so the fixed positions below exist. The separators
  // themselves are not checked.
  if (text.size() < 10) return std::nullopt;
  const std::string y = text.substr(6, 4), m = text.substr(3, 2), d = text.substr(0, 2);
  if (!allDigits(y) || !allDigits(m) || !allDigits(d)) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{std::stoi(y)},
                                         std::chrono::month{static_cast<unsigned>(std::stoi(m))},
                                         std::chrono::day{static_cast<unsigned>(std::stoi(d))}};
  // Refuses dates that are not in the calendar, such as 31/02/2024, and the year 0.
  if (std::stoi(y) < 1 || !date.ok()) return std::nullopt;
  // Days counted from 1 January 1970, so two results can be subtracted across months and leap
  // years.
  return std::chrono::sys_days(date).time_since_epoch().count();
}

// `a` + separator + `b` when both are known, else whichever is.
std::string joined(const std::string& a, const char* separator, const std::string& b) {
  if (!a.empty() && !b.empty()) return a + separator + b;
  return b.empty() ? a : b;
}

}  // namespace

std::string FbDatabase::ConvertTime(float minutes) {
  std::string text = durationText(minutes);
  // Zero, negative and not-a-number input keep the plain duration form; the rewriting below is for
  // positive times.
  if (!(minutes > 0)) return text;
  // A dot may end the days or begin the fraction, and its position tells which. Text without a dot
  // is already hh:mm:ss.
  const size_t first = text.find('.');
  if (first == std::string::npos) return text;
  // Two dots mean days and a fraction, so the fraction is cut off and the first dot is left to
  // mark the days.
  if (const size_t second = text.find('.', first + 1); second != std::string::npos) text.resize(second);
  // Eight characters before the dot are a complete hh:mm:ss, so "00:01:30.2500000" becomes
  // "00:01:30".
  if (first == 8) return text.substr(0, 8);
  // Day counts of four digits or more keep the day form, as in "1000.01:00:00".
  if (first > 3) return text;
  const long long days = std::stoll(text.substr(0, first));
  const long long hours = std::stoll(text.substr(first + 1, 2));
  // Folds the days into the hours: "1.01:00:00" has 1 day and 1 hour, so 1 * 24 + 1 gives
  // "25:00:00".
  return std::to_string(days * 24 + hours) + text.substr(text.find(':', first));
}

FbDatabase::TimeGame::TimeGame(const platform::Preferences& prefs) {
  const float splash = prefs.getFloat("TOTALTIMESPLASH");
  const float gameplay = prefs.getFloat("TOTALTIMEGAMEPLAY");
  const float trovary = prefs.getFloat("TOTALTIMETROVARY");
  timeSplash = ConvertTime(splash);
  timeGameplay = ConvertTime(gameplay);
  timeTrovary = ConvertTime(trovary);
  // Adds the raw minutes, not the shortened texts, so dropped fractions still count. Three times
  // of 0.015 minutes are 0.9 seconds and show as "00:00:00" each, while their total shows
  // "00:00:02".
  total = ConvertTime(splash + gameplay + trovary);
}

nlohmann::ordered_json FbDatabase::TimeGame::ToJson() const {
  // A list made up of name and value pairs becomes a JSON object, and ordered_json keeps the
  // members in the order written here. The other records rely on the same form.
  return Json{{"timeSplash", timeSplash},
              {"timeGameplay", timeGameplay},
              {"timeTrovary", timeTrovary},
              {"total", total}};
}

FbDatabase::Dates::Dates(const platform::Preferences& prefs)
    : date_first(prefs.getString("DATE_FIRST")),
      date_last(prefs.getString("DATE_LAST")),
      playedCount(prefs.getInt("PLAYEDTIMES")) {
  // Done in the body because it needs both dates, which the initializer list has filled by now.
  daysPlaying = CalcDaysPlaying();
}

int FbDatabase::Dates::CalcDaysPlaying() const {
  const auto first = dayNumber(date_first);
  const auto last = dayNumber(date_last);
  if (!first || !last) return 0;
  // The added 1 counts the first day as well: 10/03/2024 to 12/03/2024 gives 3, and the same day
  // twice gives 1.
  return static_cast<int>(*last - *first + 1);
}

nlohmann::ordered_json FbDatabase::Dates::ToJson() const {
  return Json{{"date_first", date_first},
              {"date_last", date_last},
              {"daysPlaying", daysPlaying},
              {"playedCount", playedCount}};
}

FbDatabase::User::User(const platform::Preferences& prefs, std::string appVersion)
    : stage(prefs.getInt("STAGE", 1)),
      totalCoins(prefs.getInt("TOTALCOINS")),
      totalGems(prefs.getInt("TOTALGEMS")),
      version(std::move(appVersion)) {}

nlohmann::ordered_json FbDatabase::User::ToJson() const {
  return Json{{"stage", stage},         {"daysPlaying", daysPlaying}, {"totalCoins", totalCoins},
              {"totalGems", totalGems}, {"timeGame", timeGame},       {"version", version}};
}

FbDatabase::Ads::Ads(const platform::Preferences& prefs)
    : qtdInterstitialTotal(prefs.getInt("QTDINTERSTITIALTOTAL")),
      videosWatchedTotal(prefs.getInt("VIDEOSWATCHEDTOTAL")),
      videosHammer(prefs.getInt("VIDEOSWATCHEDHAMMER")),
      videos2x(prefs.getInt("VIDEOS2XWATCHED")),
      videosDouble(prefs.getInt("VIDEOSDOUBLEWATCHED")) {}

nlohmann::ordered_json FbDatabase::Ads::ToJson() const {
  return Json{{"qtdInterstitialTotal", qtdInterstitialTotal},
              {"videosWatchedTotal", videosWatchedTotal},
              {"videosHammer", videosHammer},
              {"videos2x", videos2x},
              {"videosDouble", videosDouble}};
}

FbDatabase::ClicksLinks::ClicksLinks(const platform::Preferences& prefs)
    : clicksVote(prefs.getInt("QTDVOTE")),
      privacyPolicy(prefs.getInt("PRIVACYPOLICY")),
      clicksNewVersion(prefs.getInt("CLICKSNEWVERSION")) {
  const std::string answer = prefs.getString("GDPR");
  // The stored answer runs against the usual sense of 0 and 1: "0" is Yes and "1" is No. Any other
  // text, or no answer, is written as an empty string.
  gdpr = answer == "0" ? "Yes" : answer == "1" ? "No" : "";
}

nlohmann::ordered_json FbDatabase::ClicksLinks::ToJson() const {
  return Json{{"clicksVote", clicksVote},
              {"privacyPolicy", privacyPolicy},
              {"clicksNewVersion", clicksNewVersion},
              {"gdpr", gdpr}};
}

FbDatabase::Trovary::Trovary(const platform::Preferences& prefs)
    : qtdOpenCollection(prefs.getInt("QTDOPENCOLLECTION")),
      qtdOpenItemCollection(prefs.getInt("QTDOPENITEMCOLLECTION")) {}

nlohmann::ordered_json FbDatabase::Trovary::ToJson() const {
  return Json{{"qtdOpenCollection", qtdOpenCollection}, {"qtdOpenItemCollection", qtdOpenItemCollection}};
}

// Name and code are joined with a slash when both are known, as in "Brazil/BR". If one is empty
// the other stands alone, with no stray slash.
FbDatabase::LocationAux::LocationAux(const std::string& countryName, const std::string& countryCode,
                                     const std::string& cityName, const std::string& regionName,
                                     const std::string& regionCode, const std::string& latitude,
                                     const std::string& longitude)
    : country(joined(countryName, "/", countryCode)),
      city(cityName),
      region(joined(regionName, "/", regionCode)),
      lat(latitude),
      lon(longitude) {}

nlohmann::ordered_json FbDatabase::LocationAux::ToJson() const {
  return Json{{"country", country}, {"city", city}, {"region", region}, {"lat", lat}, {"lon", lon}};
}

// Joins with a dash where LocationAux uses a slash. Only the code is tested here; AddCountry has
// already turned away an empty name.
FbDatabase::CountryFirebase::CountryFirebase(const std::string& countryName, const std::string& countryCode)
    : country(countryCode.empty() ? countryName : countryName + "-" + countryCode) {}

nlohmann::ordered_json FbDatabase::CountryFirebase::ToJson() const { return Json{{"country", country}}; }

// The day count comes from the caller, so the stage entry shows the same number as the Dates
// record of that save.
FbDatabase::UsersByLevel::UsersByLevel(const platform::Preferences& prefs, int days)
    : date_last(prefs.getString("DATE_LAST")), daysPlaying(days) {}

nlohmann::ordered_json FbDatabase::UsersByLevel::ToJson() const {
  return Json{{"date_last", date_last}, {"daysPlaying", daysPlaying}};
}

}  // namespace game
