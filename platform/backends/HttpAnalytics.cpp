/*
 * Posts each analytics line to the collector as its own JSON request, leaving the outcome to
 * pending_.
 */
#include "platform/backends/HttpAnalytics.h"

namespace platform {

// The base gets a copy of log because pending_, built last, takes the original by move.
HttpAnalytics::HttpAnalytics(HttpClient& http, std::string collectorUrl, std::string token, LogFunction log,
                             bool collectionEnabled)
    : JsonLinesAnalytics(log, collectionEnabled),
      http_(http),
      url_(std::move(collectorUrl)),
      token_(std::move(token)),
      pending_(std::move(log), token_) {}

void HttpAnalytics::emit(const std::string& line) {
  pending_.sweep();
  // Without a collector address the line is dropped.
  if (url_.empty()) return;
  std::map<std::string, std::string> headers{{"Content-Type", "application/json"}};
  if (!token_.empty()) headers["Authorization"] = "Bearer " + token_;
  pending_.add(http_.send("POST", url_, line, headers), "Analytics post");
}

}  // namespace platform
