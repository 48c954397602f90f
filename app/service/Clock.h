#pragma once
// The service's one way of writing a time as text.
#include <ctime>
#include <string>

namespace service {

// `t` in strftime's `format`, in UTC or in the local time zone.
std::string formatTime(std::time_t t, const char* format, bool utc);

// "2024-03-07T14:32:05Z", the form events and credentials are stamped with.
inline std::string utcText(std::time_t t) { return formatTime(t, "%Y-%m-%dT%H:%M:%SZ", true); }

}  // namespace service
