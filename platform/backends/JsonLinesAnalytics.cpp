/*
 * Turns analytics calls into compact JSON objects and hands each to emit(), which a subclass
 * supplies. A reporting method returns before building anything while enabled_ is false; otherwise
 * it starts the line with begin(), adds its own fields and serialises it with text(). The user id
 * and version are read as each line is built, so a change affects only later lines.
 */
#include "platform/backends/JsonLinesAnalytics.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

// Every line starts with its type, the time in milliseconds since the epoch and, when known,
// the game's version.
Json begin(const char* type, const std::string& version) {
  // ordered_json keeps insertion order, so callers' fields follow these.
  Json line;
  line["type"] = type;
  line["time"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  if (!version.empty()) line["version"] = version;
  return line;
}

// Indent -1 keeps the object on one line; invalid UTF-8 becomes U+FFFD, where the default handler
// would throw.
std::string text(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(LogFunction log, bool collectionEnabled)
    : log_(std::move(log)), enabled_(collectionEnabled) {}

void JsonLinesAnalytics::say(const std::string& line) const {
  if (log_) log_(line);
}

void JsonLinesAnalytics::checkDependencies(std::function<void(bool available)> done) {
  if (done) done(true);
}

void JsonLinesAnalytics::setUserId(const std::string& id) {
  userId_ = id;
  // An id set while collection is off never gets its own line later, since enabling collection
  // emits nothing.
  if (!enabled_) return;
  Json line = begin("userId", version_);
  line["user"] = id;
  emit(text(line));
}

void JsonLinesAnalytics::setUserProperty(const std::string& name, const std::string& value) {
  if (!enabled_) return;
  Json line = begin("userProperty", version_);
  line["user"] = userId_;
  line["name"] = name;
  line["value"] = value;
  emit(text(line));
}

void JsonLinesAnalytics::setSessionTimeout(double seconds) {
  if (!enabled_) return;
  Json line = begin("sessionTimeout", version_);
  line["seconds"] = seconds;
  emit(text(line));
}

void JsonLinesAnalytics::logEvent(const std::string& name, const std::string& param,
                                  const AnalyticsValue& value) {
  if (!enabled_) return;
  Json line = begin("event", version_);
  line["user"] = userId_;
  line["name"] = name;
  line["param"] = param;
  // Writes whichever alternative is held with its own JSON type.
  std::visit([&](const auto& v) { line["value"] = v; }, value);
  emit(text(line));
}

}  // namespace platform
