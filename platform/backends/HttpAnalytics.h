#pragma once
// Analytics posted to a collector, one JSON line per request.
#include <string>

#include "platform/backends/JsonLinesAnalytics.h"
#include "platform/backends/PendingRequests.h"
#include "platform/services/Http.h"

namespace platform {

class HttpAnalytics : public JsonLinesAnalytics {
 public:
  // `token`, when not empty, is sent only as "Authorization: Bearer <token>" and never logged.
  HttpAnalytics(HttpClient& http, std::string collectorUrl, std::string token, LogFunction log,
                bool collectionEnabled = false);

  // Logs the posts that have failed since the last call; each post also does this.
  void poll() { pending_.sweep(); }

 protected:
  void emit(const std::string& line) override;

 private:
  HttpClient& http_;
  std::string url_;
  std::string token_;
  PendingRequests pending_;
};

}  // namespace platform
