#include "platform/services/Device.h"

#include <ctime>

namespace platform {

LocalTime localTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string percentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes above 0x7F still shift down to an index of 0 to 15: the UTF-8 pair C3 A9
  // becomes %C3%A9.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string Device::escapeUrl(const std::string& text) { return percentEncode(text); }

bool isAllowedLink(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon + 1 == url.size()) return false;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return true;
  // A page installed with the game (its privacy policy): a local HTML file, which a desktop
  // opens in the browser; any other local file could be a program or a launcher.
  const std::string html = ".html";
  return scheme == "file" && url.rfind("file:///", 0) == 0 && url.size() > 8 + html.size() &&
         url.compare(url.size() - html.size(), html.size(), html) == 0 &&
         url.find_first_of("?#") == std::string::npos;
}

}  // namespace platform
