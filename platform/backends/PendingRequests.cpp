/*
 * Watches requests that nobody awaits, so that their failures still reach the log. add() queues a
 * request with a label, and sweep(), which has to be called from time to time, drops the finished
 * ones. Messages from both go through say(), which masks the secret.
 */
#include "platform/backends/PendingRequests.h"

namespace platform {

PendingRequests::PendingRequests(LogFunction log, std::string secret)
    : log_(std::move(log)), secret_(std::move(secret)) {}

void PendingRequests::say(const std::string& line) const {
  if (!log_) return;
  std::string text = line;
  if (!secret_.empty()) {
    for (size_t at = text.find(secret_); at != std::string::npos; at = text.find(secret_, at)) {
      text.replace(at, secret_.size(), "***");
    }
  }
  log_(text);
}

void PendingRequests::add(std::shared_ptr<HttpRequest> request, std::string label) {
  if (!request) {
    say(label + " failed: not started");
    return;
  }
  pending_.push_back(Entry{std::move(request), std::move(label)});
  while (pending_.size() > kMaxWatched) pending_.pop_front();
}

void PendingRequests::sweep() {
  std::erase_if(pending_, [this](const Entry& entry) {
    if (!entry.request->done) return false;
    const HttpResponse& r = entry.request->response;
    // An empty error text becomes "connection error", and a status of 0 is left out of the line.
    if (!r.ok) {
      say(entry.label + " failed: " + (r.error.empty() ? std::string("connection error") : r.error) +
          (r.status ? " (status " + std::to_string(r.status) + ")" : std::string()));
    }
    return true;
  });
}

}  // namespace platform
