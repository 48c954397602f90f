#pragma once
#include <string>

namespace platform {

struct LocalTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The device the game runs on: clock, links, screen, version, network reachability.
class Device {
 public:
  virtual ~Device() = default;
  virtual LocalTime localTime() = 0;
  // Opens an outside link. Only http, https, mailto and local HTML pages (file:///...html) are
  // accepted; returns false (with a log line from the caller) for anything else.
  virtual bool openLink(const std::string& url) = 0;
  virtual void keepScreenOn(bool on) = 0;
  virtual std::string appVersion() = 0;
  virtual bool internetReachable() = 0;
  // Standard URL form escaping (RFC 3986 unreserved characters kept, the rest %XX).
  virtual std::string escapeUrl(const std::string& text);
};

// The machine's clock in its own time zone.
LocalTime localTimeNow();

// True for the links the game may hand to the desktop: http, https, mailto, and file:/// URLs of
// HTML pages.
bool isAllowedLink(const std::string& url);

// RFC 3986 percent-encoding: unreserved characters kept, every other byte as %XX (upper case).
std::string percentEncode(const std::string& text);

}  // namespace platform
