/*
 * Renders a time as text through reentrant conversions, so threads share no static buffer; a
 * result over 63 characters comes back empty.
 */
#include "Clock.h"

namespace service {

std::string formatTime(std::time_t t, const char* format, bool utc) {
  std::tm parts{};
  if (utc)
    gmtime_r(&t, &parts);
  else
    localtime_r(&t, &parts);
  char text[64];
  const size_t n = std::strftime(text, sizeof text, format, &parts);
  return std::string(text, n);
}

}  // namespace service
