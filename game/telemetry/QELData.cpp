/*
 * Reads the service's reply and, in a separate UpdateValues() call, cuts its server time into
 * display texts.
 */
#include "game/telemetry/QELData.h"

#include <stdexcept>

#include "game/telemetry/JsonReply.h"

namespace game {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<QELData> QELData::Read(const std::string& text) {
  nlohmann::json j = jsonreply::Parse(text);
  if (!j.is_object()) return std::nullopt;
  QELData d;
  jsonreply::ReadText(j, "gameLink", d.gameLink);
  jsonreply::ReadInt(j, "vantry_bundleVersion", d.vantry_bundleVersion);
  jsonreply::ReadText(j, "qel_serverDatetime", d.qel_serverDatetime);
  return d;
}

// Works by position: year 0-3, month 4-5, day 6-7, a separator at 8, hour 9-10, minutes 11-12.
// `hour` is rounded down to the half hour while hourReal keeps the minutes: 14 and 47 give "14:30"
// and "14:47".
void QELData::UpdateValues() {
  const std::string& s = qel_serverDatetime;
  if (s.size() < 13) throw std::invalid_argument("qel_serverDatetime is shorter than 13 characters");
  for (size_t i = 0; i < 13; ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80)
      throw std::invalid_argument("qel_serverDatetime does not start with plain characters");
  }
  if (!isDigit(s[11]) || !isDigit(s[12]))
    throw std::invalid_argument("the minutes of qel_serverDatetime are not a number");
  const int minutes = (s[11] - '0') * 10 + (s[12] - '0');

  // Assignments start only after every check has passed, so a throw leaves the earlier derived
  // texts unchanged.
  serverDatetime = s;
  date = s.substr(0, 8);
  hour = s.substr(9, 2) + ":" + (minutes < 30 ? "00" : "30");
  dateFormatted = s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4);
  dateTimeFormatted = dateFormatted + " " + hour;
  hourReal = s.substr(9, 2) + ":" + s.substr(11, 2);
  dateTimeRealFormatted = dateFormatted + " " + hourReal;
}

}  // namespace game
