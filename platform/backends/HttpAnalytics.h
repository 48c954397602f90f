#pragma once
// Analytics posted to a collector in batches of JSON lines. Each line waits in a bounded queue in
// the data folder until the collector has taken it; a failed send is tried again later, with a
// growing, jittered wait, and a batch whose answer was lost is sent again under the same id, which
// the collector remembers (the "Idempotency-Key" header), so it is stored once.
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/backends/EventQueue.h"
#include "platform/backends/JsonLinesAnalytics.h"
#include "platform/backends/PendingRequests.h"
#include "platform/services/Http.h"

namespace platform {

struct DeliverySettings {
  size_t capacity = 10000;        // lines kept at most; past it the oldest go first
  size_t batchLines = 100;        // lines a batch at most
  size_t batchBytes = 64 * 1024;  // bytes a batch at most (but for a single line)
  double firstRetrySeconds = 1;   // the wait after a first failure, doubled at each further one
  double longestRetrySeconds = 60;
  double quitSeconds = 2;  // how long quitting may spend sending what waits
};

class HttpAnalytics : public JsonLinesAnalytics {
 public:
  using Clock = std::function<double()>;  // seconds, steadily increasing

  // `token`, when not empty, is sent only as "Authorization: Bearer <token>" and never logged.
  // `queuePath` "" keeps the queue in memory.
  HttpAnalytics(HttpClient& http, std::string collectorUrl, std::string token, const std::string& queuePath,
                LogFunction log, bool collectionEnabled = false, DeliverySettings settings = {},
                Clock clock = {});

  // Once a frame: saves the lines of this frame, takes the answer in, sends the next batch when due.
  void poll() override;
  // At quit: saves everything and spends at most `quitSeconds` sending it.
  void flush() override;

  const EventQueue& queue() const { return queue_; }

 protected:
  void emit(const std::string& line) override;

 private:
  // Takes the answer of the batch in flight, if it has come; false when it failed.
  bool settle();
  void send();

  HttpClient& http_;
  std::string url_;
  std::string token_;
  DeliverySettings settings_;
  Clock clock_;
  EventQueue queue_;
  PendingRequests said_;  // only to say things with the token cut out
  std::shared_ptr<HttpRequest> inFlight_;
  size_t inFlightLines_ = 0;
  size_t batchLines_;
  int failures_ = 0;
  double nextTry_ = 0;
  std::minstd_rand jitter_;
};

}  // namespace platform
