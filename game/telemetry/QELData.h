#pragma once
#include <optional>
#include <string>

namespace game {

// The reply of the maker's web service: server time, lowest accepted version, update page.
class QELData {
 public:
  // Members are read by name; missing ones, or ones of another JSON type, keep their initial
  // values. Nothing when the JSON holds no object; throws ReplyNotJson when it is not JSON.
  static std::optional<QELData> Read(const std::string& text);

  // Derives the texts after serverDatetime from qel_serverDatetime. Throws std::invalid_argument
  // when it is shorter than 13 characters, its minutes are not a number, or its first 13
  // characters are not plain ASCII (byte positions would no longer be character positions).
  void UpdateValues();

  std::string gameLink;
  int vantry_bundleVersion = 1;
  std::string qel_serverDatetime;

  std::string serverDatetime;
  std::string date;
  std::string hour;
  std::string hourReal;
  std::string dateFormatted;
  std::string dateTimeFormatted;
  std::string dateTimeRealFormatted;
};

}  // namespace game
