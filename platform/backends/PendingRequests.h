#pragma once
// Requests started and not awaited, kept only to log the ones that failed.
#include <deque>
#include <memory>
#include <string>

#include "platform/backends/LogFunction.h"
#include "platform/services/Http.h"

namespace platform {

class PendingRequests {
 public:
  // `secret` (a token) is cut out of every line logged, should a reply ever echo it.
  PendingRequests(LogFunction log, std::string secret);

  void add(std::shared_ptr<HttpRequest> request, std::string label);
  // Logs the finished failures and forgets every finished request.
  void sweep();
  size_t size() const { return pending_.size(); }

  void say(const std::string& line) const;

 private:
  struct Entry {
    std::shared_ptr<HttpRequest> request;
    std::string label;
  };
  // Past this many, the oldest stop being watched (a client that is never polled).
  static constexpr size_t kMaxWatched = 256;
  LogFunction log_;
  std::string secret_;
  std::deque<Entry> pending_;
};

}  // namespace platform
