#pragma once
// What /metrics tells a Prometheus scrape: requests by route and status, their
// latency, storage errors and retries, open connections, events stored.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace service {

class Metrics {
 public:
  // One answered request; `route` is a fixed name ("tree", "collect", ...), never a raw path.
  void request(const std::string& route, int status, double seconds);
  void connectionOpened() { ++connections_; }
  void connectionClosed() { --connections_; }
  void eventsStored(uint64_t n) { events_ += n; }

  // The whole exposition, in the Prometheus text format (version 0.0.4).
  std::string text() const;

 private:
  static constexpr std::array<double, 11> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1.0};
  struct Latency {
    std::array<uint64_t, kBuckets.size()> below{};  // cumulative: observations <= the bucket's bound
    uint64_t count = 0;
    double sum = 0;
  };
  mutable std::mutex lock_;
  std::map<std::pair<std::string, int>, uint64_t> requests_;
  std::map<std::string, Latency> latency_;
  std::atomic<int64_t> connections_{0};
  std::atomic<uint64_t> events_{0};
};

}  // namespace service
