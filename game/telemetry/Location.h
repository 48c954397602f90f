#pragma once
#include <optional>
#include <string>

namespace game {

// The reply of the IP-geolocation service.
class Location {
 public:
  // Members are read by name; a missing member, or one that is not a text, reads as "".
  // Latitude and longitude may also arrive as JSON numbers. Nothing when the JSON holds no
  // object; throws ReplyNotJson when it is not JSON.
  static std::optional<Location> Read(const std::string& text);
  // Trims blanks from both ends of all seven texts.
  void Trim();

  std::string country;
  std::string countryCode;
  std::string city;
  std::string regionName;
  std::string region;
  std::string lat;
  std::string lon;
};

}  // namespace game
