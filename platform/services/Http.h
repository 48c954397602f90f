#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

struct HttpResponse {
  bool ok = false;  // transport succeeded, status 2xx, body valid UTF-8 within the cap
  long status = 0;
  std::string body;
  std::string error;  // "connection error" style text when !ok
};

// One GET in flight. `done` turns true on the main thread (in HttpClient::poll).
class HttpRequest {
 public:
  bool done = false;
  HttpResponse response;
};

struct HttpOptions {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 10000;
  size_t maxBytes = 1 << 20;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual std::shared_ptr<HttpRequest> get(const std::string& url,
                                           const std::map<std::string, std::string>& headers = {}) = 0;
  // Sends a request with a body (the REST tree database uses PUT and DELETE).
  virtual std::shared_ptr<HttpRequest> send(const std::string& method, const std::string& url,
                                            const std::string& body,
                                            const std::map<std::string, std::string>& headers = {}) = 0;
  // Called once a frame on the main thread: completed requests become `done`.
  virtual void poll() = 0;
  // Drops pending work without waiting (quit never waits on a request).
  virtual void shutdown() = 0;
};

}  // namespace platform
