/*
 * Delivers queued analytics lines to a collector, with one request in flight at a time. Emitted
 * lines are only queued; poll() saves them, settles a finished request and starts the next when
 * the retry time has come, while flush() does the same in a blocking loop. The answer decides
 * whether a batch is removed, split, dropped or kept for another try. send() expects inFlight_ to
 * be empty. Without a collector URL nothing is queued.
 */
#include "platform/backends/HttpAnalytics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace platform {

namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Members are initialised in the order the class declares them: queue_ copies the logger before
// said_ takes it by move, and token_ is filled before said_ reads it.
HttpAnalytics::HttpAnalytics(HttpClient& http, std::string collectorUrl, std::string token,
                             const std::string& queuePath, LogFunction log, bool collectionEnabled,
                             DeliverySettings settings, Clock clock)
    : JsonLinesAnalytics(log, collectionEnabled),
      http_(http),
      url_(std::move(collectorUrl)),
      token_(std::move(token)),
      settings_(settings),
      clock_(clock ? std::move(clock) : Clock(steadySeconds)),
      queue_(queuePath, settings.capacity, log),
      said_(std::move(log), token_),
      batchLines_(std::max<size_t>(1, settings.batchLines)),
      jitter_(std::random_device{}()) {}

void HttpAnalytics::emit(const std::string& line) {
  if (url_.empty()) return;
  queue_.push(line);
}

bool HttpAnalytics::settle() {
  if (!inFlight_ || !inFlight_->done) return true;
  // Copied because the reset below may free the request that holds it.
  const HttpResponse r = inFlight_->response;
  inFlight_.reset();
  if (r.ok) {
    queue_.delivered();
    if (failures_ > 0)
      said_.say("Analytics: the collector takes events again after " + std::to_string(failures_) +
                " failed tries; " + std::to_string(queue_.size()) + " wait");
    failures_ = 0;
    nextTry_ = 0;
    return true;
  }
  // A batch of 100 shrinks to 50, 25, 12, 6, 3 and 1, and the limit is not raised again in this
  // run. A single line that is still too large falls through to the next case.
  if (r.status == 413 && inFlightLines_ > 1) {
    // Nothing of it was stored: the same lines go again in smaller batches.
    batchLines_ = std::max<size_t>(1, inFlightLines_ / 2);
    queue_.forget();
    return true;
  }
  if (r.status == 400 || r.status == 413) {
    // What the batch holds is refused: sending it again would be refused again.
    said_.say("Analytics: the collector refused a batch of " + std::to_string(inFlightLines_) +
              " events (status " + std::to_string(r.status) + "); they are dropped");
    queue_.discard();
    return true;
  }
  ++failures_;
  // With the defaults, the third failure gives 1 * 2^2 = 4 seconds, of which 2 to 4 are waited;
  // the seventh would give 64 and is cut to 60.
  const double wait =
      std::min(settings_.longestRetrySeconds, settings_.firstRetrySeconds * std::pow(2.0, failures_ - 1));
  // Half the wait fixed, half drawn: games that lost the collector together do not return together.
  nextTry_ = clock_() + wait * (0.5 + 0.5 * std::uniform_real_distribution<double>(0, 1)(jitter_));
  if (failures_ == 1)
    said_.say("Analytics post failed: " + (r.error.empty() ? std::string("connection error") : r.error) +
              (r.status ? " (status " + std::to_string(r.status) + ")" : std::string()) + "; " +
              std::to_string(queue_.size()) + " events wait and are tried again");
  return false;
}

void HttpAnalytics::send() {
  const EventQueue::Batch batch = queue_.current(batchLines_, settings_.batchBytes);
  if (batch.lines.empty()) return;
  std::string body;
  for (const auto& line : batch.lines) body += line + "\n";
  std::map<std::string, std::string> headers{{"Content-Type", "application/x-ndjson"},
                                             {"Idempotency-Key", batch.id}};
  if (!token_.empty()) headers["Authorization"] = "Bearer " + token_;
  inFlightLines_ = batch.lines.size();
  inFlight_ = http_.send("POST", url_, body, headers);
  if (!inFlight_) {
    // A request that could not start is replaced by a finished one with an error, so settle()
    // handles it with the same backoff.
    inFlight_ = std::make_shared<HttpRequest>();
    inFlight_->done = true;
    inFlight_->response.error = "not started";
  }
}

void HttpAnalytics::poll() {
  // Saving comes first because a batch is cut from saved lines only.
  queue_.save();
  if (url_.empty()) return;
  settle();
  if (!inFlight_ && queue_.size() > 0 && clock_() >= nextTry_) send();
}

void HttpAnalytics::flush() {
  queue_.save();
  if (url_.empty()) return;
  const double until = clock_() + settings_.quitSeconds;
  // One try for whatever waits, backoff or not; a failure ends it (the rest waits on disk).
  while (clock_() < until) {
    if (inFlight_) {
      // This loop blocks its caller, so it has to drive the client itself for the answer to
      // arrive.
      http_.poll();
      if (!inFlight_->done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      if (!settle()) return;
    }
    if (queue_.size() == 0) return;
    send();
    // No request means no batch could be read; returning here avoids spinning until the time is
    // up.
    if (!inFlight_) return;
  }
}

}  // namespace platform
