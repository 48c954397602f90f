/*
 * Wraps another HTTP client and adds a bearer token to writes aimed at registered services,
 * signing up for a token when none is held. A write without a token is parked in waiting_ and its
 * caller gets a placeholder request; poll() takes in the sign-up's answer, sends the parked writes
 * and copies their answers into the placeholders. Sent writes are also watched for a 401, which
 * discards the token. Tokens are keyed by sign-up URL and kept in a file across runs. Nothing
 * parked moves on unless poll() is called.
 */
#include "platform/backends/InstallCredentials.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace platform {
namespace {

// Header names are case-insensitive, so they are lowered before comparing; a caller's
// "AUTHORIZATION" counts too.
bool hasAuthorization(const std::map<std::string, std::string>& headers) {
  for (const auto& [name, value] : headers) {
    std::string lower;
    for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "authorization") return true;
  }
  return false;
}

// What a token may look like: printable, no blanks, of a sane length (it goes into a header).
bool plausibleToken(const std::string& token) {
  if (token.empty() || token.size() > 512) return false;
  for (const unsigned char c : token) {
    // Leaves 0x21 to 0x7E. A line break in the token would end the header early.
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace

InstallCredentials::InstallCredentials(std::unique_ptr<HttpClient> inner, std::string file, LogFunction log)
    : inner_(std::move(inner)), file_(std::move(file)), log_(std::move(log)) {
  load();
}

void InstallCredentials::addService(const std::string& writePrefix, const std::string& signupUrl) {
  // An empty prefix would match every URL and send the token along with all writes.
  if (writePrefix.empty() || signupUrl.empty()) return;
  services_.push_back(Service{writePrefix, signupUrl});
}

std::string InstallCredentials::token(const std::string& signupUrl) const {
  const auto it = tokens_.find(signupUrl);
  return it == tokens_.end() ? "" : it->second;
}

// Null means the request passes through unchanged: reads, requests with their own authorization,
// and unregistered addresses. The first registered prefix that matches wins. The pointer leads
// into services_, so it holds only until another service is added.
const InstallCredentials::Service* InstallCredentials::serviceFor(
    const std::string& method, const std::string& url,
    const std::map<std::string, std::string>& headers) const {
  if (method == "GET" || hasAuthorization(headers)) return nullptr;
  for (const auto& s : services_) {
    if (url.compare(0, s.prefix.size(), s.prefix) == 0) return &s;
  }
  return nullptr;
}

std::shared_ptr<HttpRequest> InstallCredentials::get(const std::string& url,
                                                     const std::map<std::string, std::string>& headers) {
  return inner_->get(url, headers);
}

std::shared_ptr<HttpRequest> InstallCredentials::send(const std::string& method, const std::string& url,
                                                      const std::string& body,
                                                      const std::map<std::string, std::string>& headers) {
  const Service* service = serviceFor(method, url, headers);
  if (!service) return inner_->send(method, url, body, headers);
  const std::string& signup = service->signupUrl;
  if (const auto it = tokens_.find(signup); it != tokens_.end())
    return sendWith(signup, it->second, method, url, body, headers);

  // The caller keeps this placeholder; it is finished later by poll(), or by fail() when the write
  // cannot be sent.
  auto shown = std::make_shared<HttpRequest>();
  auto& queue = waiting_[signup];
  // At the limit the oldest parked write fails to make room, so the newest is kept.
  if (queue.size() >= kMaxWaiting) {
    fail(queue.front().shown, "not sent: still no credential from " + signup);
    queue.pop_front();
  }
  queue.push_back(Waiting{method, url, body, headers, shown});
  // One sign-up serves all writes parked for the same URL; later ones just join the queue.
  if (!signingUp_.count(signup)) {
    const auto retry = retryAt_.find(signup);
    if (retry != retryAt_.end() && Clock::now() < retry->second) {
      fail(shown, "not sent: the last sign-up at " + signup + " failed");
      // With no sign-up running, the queue held nothing before this write, so the last entry is
      // the one just failed.
      queue.pop_back();
    } else {
      signingUp_[signup] = inner_->send("POST", signup, "", {{"Content-Type", "application/json"}});
    }
  }
  return shown;
}

std::shared_ptr<HttpRequest> InstallCredentials::sendWith(const std::string& signupUrl,
                                                          const std::string& token, const std::string& method,
                                                          const std::string& url, const std::string& body,
                                                          std::map<std::string, std::string> headers) {
  headers["Authorization"] = "Bearer " + token;
  auto sent = inner_->send(method, url, body, headers);
  // Past the limit the oldest request is no longer watched: its caller still gets the answer, but
  // a 401 in it will not discard the token.
  if (watched_.size() >= kMaxWaiting) watched_.pop_front();
  watched_.push_back(Watched{sent, signupUrl, token});
  return sent;
}

void InstallCredentials::poll() {
  // The inner client goes first so that the done flags below are current. Sign-ups come before
  // forwarded writes because they add to that list.
  inner_->poll();
  for (auto it = signingUp_.begin(); it != signingUp_.end();) {
    if (!it->second->done) {
      ++it;
      continue;
    }
    // Both are copied because the erase below destroys the entry they come from.
    const std::string signup = it->first;
    const HttpResponse response = it->second->response;
    it = signingUp_.erase(it);
    signedUp(signup, response);
  }
  for (auto it = forwarded_.begin(); it != forwarded_.end();) {
    if (!it->sent->done) {
      ++it;
      continue;
    }
    it->shown->response = it->sent->response;
    it->shown->done = true;
    it = forwarded_.erase(it);
  }
  // A service that no longer knows the token (its database was replaced) answers 401: sign up again.
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (!it->sent->done) {
      ++it;
      continue;
    }
    // Several writes may fail with the same old token. The first 401 discards it; the others no
    // longer match, so they cannot discard a newer one. The refused write is not repeated, and the
    // next write starts the sign-up.
    if (it->sent->response.status == 401 && token(it->signupUrl) == it->token) {
      if (log_) log_("The companion service no longer knows this installation; it signs up again");
      tokens_.erase(it->signupUrl);
      save();
    }
    it = watched_.erase(it);
  }
}

void InstallCredentials::signedUp(const std::string& signupUrl, const HttpResponse& response) {
  std::string token;
  if (response.ok) {
    // With exceptions off, a malformed body yields a value that is not an object, so the token
    // stays empty and the sign-up counts as failed.
    const auto reply = nlohmann::json::parse(response.body, nullptr, false);
    if (reply.is_object() && reply.contains("token") && reply["token"].is_string())
      token = reply["token"].get<std::string>();
  }
  // The queue is taken out whole, since each parked write is now either failed or sent and none
  // may be handled twice.
  auto queue = std::move(waiting_[signupUrl]);
  waiting_.erase(signupUrl);
  if (!plausibleToken(token)) {
    const std::string why = response.ok ? "an answer without a token" : response.error;
    if (log_) log_("Sign-up at " + signupUrl + " failed: " + why);
    // Until this time, send() fails new writes for this service at once instead of signing up
    // again.
    retryAt_[signupUrl] = Clock::now() + kRetryAfter;
    for (auto& w : queue) fail(w.shown, "not sent: sign-up failed");
    return;
  }
  tokens_[signupUrl] = token;
  retryAt_.erase(signupUrl);
  save();
  if (log_) log_("Signed up with the companion service at " + signupUrl);
  for (auto& w : queue)
    forwarded_.push_back(Forwarded{sendWith(signupUrl, token, w.method, w.url, w.body, w.headers), w.shown});
}

void InstallCredentials::fail(const std::shared_ptr<HttpRequest>& shown, const std::string& why) {
  // The response is reset first so that only the reason is left in it, and done is set last.
  shown->response = HttpResponse{};
  shown->response.error = why;
  shown->done = true;
}

// Finishes each placeholder still open, so that no caller waits for an answer that poll() would
// have copied. Clearing signingUp_ means a late sign-up answer is not taken in.
void InstallCredentials::shutdown() {
  inner_->shutdown();
  for (auto& [signup, queue] : waiting_) {
    for (auto& w : queue) fail(w.shown, "not sent: shutting down");
  }
  waiting_.clear();
  for (auto& f : forwarded_) fail(f.shown, "not sent: shutting down");
  forwarded_.clear();
  signingUp_.clear();
}

void InstallCredentials::load() {
  std::ifstream in(file_, std::ios::binary);
  // No readable file simply means no tokens; the first write to a service then signs up.
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  const auto stored = nlohmann::json::parse(text.str(), nullptr, false);
  if (!stored.is_object()) {
    if (log_) log_("The service credentials in " + file_ + " do not read; the game signs up again");
    return;
  }
  for (const auto& [signup, token] : stored.items()) {
    // Entries are checked one by one, so a bad token costs only its own service a new sign-up.
    if (token.is_string() && plausibleToken(token.get<std::string>()))
      tokens_[signup] = token.get<std::string>();
  }
}

void InstallCredentials::save() {
  if (file_.empty()) return;
  const std::string text = nlohmann::json(tokens_).dump() + "\n";
  const std::string temp = file_ + ".tmp";
  // Readable by the player only, and in place whole or not at all.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A short write counts as failure. The sync comes before the rename so that a power cut does not
  // leave the final name on data that never reached the disk.
  bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 ::fsync(fd) == 0;
  // close() is called before written is tested, so the descriptor is released even after a failed
  // write.
  if (fd >= 0) written = ::close(fd) == 0 && written;
  // The rename replaces the old file in one step, and a failure before it leaves that file as it
  // was. The tokens in memory stay usable for this run either way.
  if (!written || std::rename(temp.c_str(), file_.c_str()) != 0) {
    std::remove(temp.c_str());
    if (log_)
      log_("The service credentials cannot be kept in " + file_ + "; the game signs up again next run");
  }
}

}  // namespace platform
