/*
 * Adds up answered requests by route and status and their durations by route, then renders them
 * with the storage, connection and event counts as Prometheus text. Recording and rendering share
 * lock_, so a scrape never finds a request in one map but not in the other. The connection and
 * event counts are atomics changed without that lock, so they may move while the text is built.
 */
#include "Metrics.h"

#include <cstdio>

#include "Storage.h"

namespace service {
namespace {

// Nine significant digits without trailing zeros: 0.0005 stays 0.0005 and 1.0 becomes 1.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

}  // namespace

void Metrics::request(const std::string& route, int status, double seconds) {
  std::lock_guard guard(lock_);
  ++requests_[{route, status}];
  Latency& l = latency_[route];
  for (size_t i = 0; i < kBuckets.size(); ++i) {
    // No early exit, because the buckets are cumulative: 0.003 s raises the eight from 0.005 up,
    // while 2 s raises none and shows only in count and sum.
    if (seconds <= kBuckets[i]) ++l.below[i];
  }
  ++l.count;
  l.sum += seconds;
}

std::string Metrics::text() const {
  std::string out;
  std::lock_guard guard(lock_);
  out += "# HELP vantry_requests_total Requests answered, by route and status.\n";
  out += "# TYPE vantry_requests_total counter\n";
  for (const auto& [key, n] : requests_) {
    out += "vantry_requests_total{route=\"" + key.first + "\",status=\"" + std::to_string(key.second) +
           "\"} " + std::to_string(n) + "\n";
  }
  out += "# HELP vantry_request_duration_seconds Time from a whole request to its answer, by route.\n";
  out += "# TYPE vantry_request_duration_seconds histogram\n";
  for (const auto& [route, l] : latency_) {
    const std::string name = "vantry_request_duration_seconds";
    for (size_t i = 0; i < kBuckets.size(); ++i) {
      out += name + "_bucket{route=\"" + route + "\",le=\"" + number(kBuckets[i]) + "\"} " +
             std::to_string(l.below[i]) + "\n";
    }
    // The +Inf bucket is the count itself, which takes in the requests slower than the last bound
    // of 1 s.
    out += name + "_bucket{route=\"" + route + "\",le=\"+Inf\"} " + std::to_string(l.count) + "\n";
    out += name + "_sum{route=\"" + route + "\"} " + number(l.sum) + "\n";
    out += name + "_count{route=\"" + route + "\"} " + std::to_string(l.count) + "\n";
  }
  const StorageCounters& storage = storageCounters();
  out += "# HELP vantry_storage_errors_total Storage operations that failed.\n";
  out += "# TYPE vantry_storage_errors_total counter\n";
  out += "vantry_storage_errors_total " + std::to_string(storage.errors.load()) + "\n";
  out +=
      "# HELP vantry_storage_retries_total Transactions run again after a conflict or a lost connection.\n";
  out += "# TYPE vantry_storage_retries_total counter\n";
  out += "vantry_storage_retries_total " + std::to_string(storage.retries.load()) + "\n";
  out += "# HELP vantry_connections_open Client connections open now.\n";
  out += "# TYPE vantry_connections_open gauge\n";
  out += "vantry_connections_open " + std::to_string(connections_.load()) + "\n";
  out += "# HELP vantry_events_stored_total Analytics events stored by this process.\n";
  out += "# TYPE vantry_events_stored_total counter\n";
  out += "vantry_events_stored_total " + std::to_string(events_.load()) + "\n";
  return out;
}

}  // namespace service
