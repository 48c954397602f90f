/*
 * Fills a Location from the geolocation reply and, as a separate step left to the caller, trims
 * its texts.
 */
#include "game/telemetry/Location.h"

#include "game/telemetry/JsonReply.h"

namespace game {

namespace {
// For "  a b " the first kept index is 2 and the last 4, so 4 - 2 + 1 = 3 characters remain: "a
// b". A text of blanks only gives "".
std::string trimmed(const std::string& s) {
  const char* blanks = " \t\n\r\f\v";
  auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}
}  // namespace

std::optional<Location> Location::Read(const std::string& text) {
  nlohmann::json j = jsonreply::Parse(text);
  if (!j.is_object()) return std::nullopt;
  Location l;
  jsonreply::ReadText(j, "country", l.country);
  jsonreply::ReadText(j, "countryCode", l.countryCode);
  jsonreply::ReadText(j, "city", l.city);
  jsonreply::ReadText(j, "regionName", l.regionName);
  jsonreply::ReadText(j, "region", l.region);
  // A numeric 12.5 is stored as the text "12.5".
  jsonreply::ReadText(j, "lat", l.lat, true);
  jsonreply::ReadText(j, "lon", l.lon, true);
  return l;
}

void Location::Trim() {
  for (std::string* s : {&country, &countryCode, &city, &regionName, &region, &lat, &lon}) *s = trimmed(*s);
}

}  // namespace game
