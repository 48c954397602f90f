#pragma once
// HTTP in a browser page: each request is the page's own fetch(), answered through the page's
// event loop between frames and handed to its request at the next poll(). Only the page's own
// origin is reached: any other address fails at once, as an unplugged network would.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Http.h"

namespace platform {

class FetchHttpClient final : public HttpClient {
 public:
  explicit FetchHttpClient(HttpOptions options = {});
  ~FetchHttpClient() override;
  FetchHttpClient(const FetchHttpClient&) = delete;
  FetchHttpClient& operator=(const FetchHttpClient&) = delete;

  std::shared_ptr<HttpRequest> get(const std::string& url,
                                   const std::map<std::string, std::string>& headers = {}) override;
  std::shared_ptr<HttpRequest> send(const std::string& method, const std::string& url,
                                    const std::string& body,
                                    const std::map<std::string, std::string>& headers = {}) override;
  void poll() override;
  // Aborts every fetch in flight; their requests fail at the next poll().
  void shutdown() override;

  // The page's answer to request `id`: `status` 0 with `error` when the transfer failed.
  void answered(int id, long status, std::string body, const std::string& error);

 private:
  std::shared_ptr<HttpRequest> start(const std::string& method, const std::string& url,
                                     const std::string* body,
                                     const std::map<std::string, std::string>& headers);
  struct Done {
    std::shared_ptr<HttpRequest> request;
    HttpResponse response;
  };
  const HttpOptions options_;
  int nextId_ = 1;
  std::map<int, std::shared_ptr<HttpRequest>> inFlight_;
  std::vector<Done> finished_;
};

}  // namespace platform
