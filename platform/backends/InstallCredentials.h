#pragma once
// The installation's own credential for the companion service. The tree and
// analytics clients write through this client: a write to a service it knows
// goes with "Authorization: Bearer <the install's token>", signing up first
// (POST .../signup) when the install has none yet, and writes made meanwhile
// wait for the answer. Tokens are kept in one file in the data folder (mode
// 0600), one per service, and are never logged. Reads, and requests that
// already carry a token of their own, pass through untouched.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/LogFunction.h"
#include "platform/services/Http.h"

namespace platform {

class InstallCredentials final : public HttpClient {
 public:
  InstallCredentials(std::unique_ptr<HttpClient> inner, std::string file, LogFunction log);

  // Writes to URLs that start with `writePrefix` are made with the credential of
  // the service that signs up installations at `signupUrl`.
  void addService(const std::string& writePrefix, const std::string& signupUrl);

  std::shared_ptr<HttpRequest> get(const std::string& url,
                                   const std::map<std::string, std::string>& headers = {}) override;
  std::shared_ptr<HttpRequest> send(const std::string& method, const std::string& url,
                                    const std::string& body,
                                    const std::map<std::string, std::string>& headers = {}) override;
  void poll() override;
  void shutdown() override;

  // For tests: the stored token for a sign-up URL, or "".
  std::string token(const std::string& signupUrl) const;

  // Writes held back until a sign-up answers; past this many the oldest fail at once.
  static constexpr size_t kMaxWaiting = 256;
  // After a failed sign-up, the next is tried no sooner than this.
  static constexpr std::chrono::seconds kRetryAfter{30};

 private:
  using Clock = std::chrono::steady_clock;
  struct Waiting {
    std::string method, url, body;
    std::map<std::string, std::string> headers;
    std::shared_ptr<HttpRequest> shown;  // what the caller holds
  };
  struct Forwarded {
    std::shared_ptr<HttpRequest> sent, shown;
  };
  struct Watched {
    std::shared_ptr<HttpRequest> sent;
    std::string signupUrl, token;
  };
  struct Service {
    std::string prefix, signupUrl;
  };

  const Service* serviceFor(const std::string& method, const std::string& url,
                            const std::map<std::string, std::string>& headers) const;
  std::shared_ptr<HttpRequest> sendWith(const std::string& signupUrl, const std::string& token,
                                        const std::string& method, const std::string& url,
                                        const std::string& body, std::map<std::string, std::string> headers);
  void signedUp(const std::string& signupUrl, const HttpResponse& response);
  void fail(const std::shared_ptr<HttpRequest>& shown, const std::string& why);
  void load();
  void save();

  std::unique_ptr<HttpClient> inner_;
  std::string file_;
  LogFunction log_;
  std::vector<Service> services_;
  std::map<std::string, std::string> tokens_;  // by sign-up URL
  std::map<std::string, std::shared_ptr<HttpRequest>> signingUp_;
  std::map<std::string, Clock::time_point> retryAt_;
  std::map<std::string, std::deque<Waiting>> waiting_;
  std::vector<Forwarded> forwarded_;
  std::deque<Watched> watched_;
};

}  // namespace platform
