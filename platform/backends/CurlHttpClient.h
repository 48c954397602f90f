#pragma once
// HTTP over libcurl. All transfers run on one worker thread; their results wait
// there until the main thread's poll() hands them to the requests. The library and the
// worker start with the first request.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/services/Http.h"

namespace platform {

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(HttpOptions options = {});
  ~CurlHttpClient() override;

  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::shared_ptr<HttpRequest> get(const std::string& url,
                                   const std::map<std::string, std::string>& headers = {}) override;
  std::shared_ptr<HttpRequest> send(const std::string& method, const std::string& url,
                                    const std::string& body,
                                    const std::map<std::string, std::string>& headers = {}) override;
  void poll() override;
  // Aborts every transfer in flight and stops the worker; requests that had not
  // finished complete with a failure at the next poll().
  void shutdown() override;

  // Requests handed out and not yet completed by poll().
  size_t pending() const;
  // Of those, the ones whose transfer is over and that wait for poll().
  size_t awaitingPoll() const;

  // The checks done before a request reaches the network, exposed for tests.
  static bool isAllowedUrl(const std::string& url);
  static bool isValidMethod(const std::string& method);
  static bool isValidHeader(const std::string& name, const std::string& value);
  static bool isValidUtf8(const std::string& text);

  struct Job;  // one transfer, owned by the worker while it runs

 private:
  struct Done {
    std::shared_ptr<HttpRequest> request;
    HttpResponse response;
  };

  std::shared_ptr<HttpRequest> start(const std::string& method, const std::string& url,
                                     const std::string* body,
                                     const std::map<std::string, std::string>& headers);
  void failLater(const std::shared_ptr<HttpRequest>& request, const std::string& detail);
  // Loads libcurl and starts the worker on the first request; false when that cannot be done.
  // Called under the lock.
  bool startWorker();
  void run();

  const HttpOptions options_;
  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<Job>> queued_;  // waiting for the worker to pick them up
  std::deque<Done> finished_;                // waiting for poll()
  size_t outstanding_ = 0;                   // handed out, not yet delivered by poll()
  bool stopping_ = false;
  void* multi_ = nullptr;  // CURLM*, kept opaque so users need no curl headers
  std::thread worker_;
};

}  // namespace platform
