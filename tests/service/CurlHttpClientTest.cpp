// The HTTP client against small loopback servers that misbehave on purpose.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "platform/backends/CurlHttpClient.h"
#include "support/Loopback.h"
#include "support/ServiceProcess.h"

namespace {

using platform::CurlHttpClient;
using platform::HttpOptions;
using servicetest::awaitDone;
using namespace std::chrono_literals;

// A loopback server with one route per kind of reply the client must survive.
class LoopbackServer {
 public:
  // 2097152 bytes, 32 times the 64 KiB cap used below, so the body passes the cap long before it
  // ends.
  static constexpr size_t kBigBody = 2 << 20;

  // Routes are set before the socket is bound, and the port is known before the thread starts, so
  // url() gives the right address as soon as the constructor returns.
  LoopbackServer() {
    server_.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content("h\xC3\xA9llo \xF0\x9F\xA5\x9A", "text/plain; charset=utf-8");
    });
    // Sends back what arrived, so a test can check the request as the server saw it. A header that
    // was not sent comes back as an empty string.
    auto echo = [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      nlohmann::json seen{{"method", req.method},
                          {"body", req.body},
                          {"contentType", req.get_header_value("Content-Type")},
                          {"probe", req.get_header_value("X-Probe")},
                          {"authorization", req.get_header_value("Authorization")}};
      res.set_content(seen.dump(), "application/json");
    };
    server_.Get("/echo", echo);
    server_.Put("/echo", echo);
    server_.Post("/echo", echo);
    server_.Delete("/echo", echo);
    server_.Get("/status500", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    server_.Get("/latin1", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      // In UTF-8 the byte E9 opens a three-byte sequence; here nothing follows it.
      res.set_content("caf\xE9", "text/plain");
    });
    server_.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content(std::string(kBigBody, 'a'), "text/plain");
    });
    server_.Get("/big-chunked", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      // No Content-Length: the cap must hold while the body streams in.
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        // offset is the number of bytes sent so far, so 32 pieces of 64 KiB go out before done().
        // write() returns false once the client has hung up, and that ends the reply early.
        if (offset >= kBigBody) {
          sink.done();
          return true;
        }
        const std::string piece(64 * 1024, 'b');
        return sink.write(piece.data(), piece.size());
      });
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      // The wait gives the mutex up while it sleeps, so the test and the destructor can take it
      // meanwhile. slowAnswered turns true after the wait, so reading false means the reply is
      // still held.
      std::unique_lock lock(mutex_);
      slowStarted = true;
      cv_.notify_all();
      // Holds the reply until the test lets go (bounded, so a broken test cannot hang).
      cv_.wait_for(lock, 30s, [this] { return released_; });
      slowAnswered = true;
      res.set_content("late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }

  // The slow handler is released before the server is stopped and the thread joined; the other way
  // round the join could wait up to 30 seconds for it. released_ changes under the mutex so that
  // the wake-up cannot fall between the handler's check and its sleep.
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Returns false after 10 seconds without a request. A request that came before the call counts
  // too, since the flag is checked before waiting.
  bool waitForSlowRequest() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, 10s, [this] { return slowStarted.load(); });
  }

  // Atomic because handlers on the server's threads write these while the test reads them without
  // the mutex.
  std::atomic<int> hits{0};
  std::atomic<bool> slowStarted{false};
  std::atomic<bool> slowAnswered{false};

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
};

// Accepts connections into its backlog and never reads or answers them.
class SilentServer {
 public:
  // The system completes connections to a listening socket by itself, so connecting succeeds and
  // the client then waits for an answer. The call is in the body because port_ is declared after
  // fd_: in an initialiser list, port_'s own = 0 would come later and wipe the number.
  SilentServer() { fd_ = testing_support::listenOnLoopback(8, port_); }
  ~SilentServer() { close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/anything"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port that nothing listens on (bound once for its number, then closed).
int closedPort() {
  int port = 0;
  close(testing_support::listenOnLoopback(1, port));
  return port;
}

// Timeouts longer than the slow route holds its reply: only shutdown can end those requests.
HttpOptions patient() {
  HttpOptions options;
  // 40 seconds against the 30 that /slow holds its reply.
  options.connectTimeoutMs = 40000;
  options.totalTimeoutMs = 40000;
  return options;
}

// rfind with position 0 tries the start of the text alone, which makes this a prefix test.
bool isConnectionError(const std::string& error) { return error.rfind("connection error", 0) == 0; }

TEST(CurlHttpClient, CompletesOnlyInPollWithTheUtf8Body) {
  LoopbackServer server;
  CurlHttpClient client;
  auto request = client.get(server.url("/ok"));
  ASSERT_FALSE(request->done);

  // The transfer finishes on the worker, but the request stays untouched until poll().
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (client.awaitingPoll() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(client.awaitingPoll(), 1u);
  EXPECT_FALSE(request->done);
  // A finished transfer still counts as pending until poll() has handed it over.
  EXPECT_EQ(client.pending(), 1u);

  ASSERT_TRUE(awaitDone(client, request));
  EXPECT_TRUE(request->response.ok) << request->response.error;
  EXPECT_EQ(request->response.status, 200);
  EXPECT_EQ(request->response.body, "h\xC3\xA9llo \xF0\x9F\xA5\x9A");
  EXPECT_TRUE(request->response.error.empty());
  EXPECT_EQ(client.pending(), 0u);
}

TEST(CurlHttpClient, SendsMethodBodyAndHeaders) {
  LoopbackServer server;
  CurlHttpClient client;
  struct Case {
    std::string method, body, expectedContentType;
    std::map<std::string, std::string> headers;
  };
  // A body without a type is sent as application/json, a type given by the caller is kept, and a
  // request without a body has none.
  const std::vector<Case> cases = {
      {"PUT", R"({"a":1})", "application/json", {{"Authorization", "Bearer s3cret"}, {"X-Probe", "p1"}}},
      {"POST", "{\"e\":1}\n{\"e\":2}\n", "application/x-ndjson", {{"Content-Type", "application/x-ndjson"}}},
      {"DELETE", "", "", {{"X-Probe", "gone"}}},
      {"GET", "", "", {{"X-Probe", "plain"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    auto request = client.send(c.method, server.url("/echo"), c.body, c.headers);
    ASSERT_TRUE(awaitDone(client, request));
    ASSERT_TRUE(request->response.ok) << request->response.error;
    const auto seen = nlohmann::json::parse(request->response.body);
    EXPECT_EQ(seen["method"], c.method);
    EXPECT_EQ(seen["body"], c.body);
    EXPECT_EQ(seen["contentType"], c.expectedContentType);
    EXPECT_EQ(seen["probe"], c.headers.count("X-Probe") ? c.headers.at("X-Probe") : "");
    EXPECT_EQ(seen["authorization"], c.headers.count("Authorization") ? c.headers.at("Authorization") : "");
  }
}

TEST(CurlHttpClient, BadRepliesFailWithConnectionError) {
  LoopbackServer server;
  SilentServer silent;
  // status is 0 when no answer came before the failure, and the real one when the answer was
  // refused for its body. An empty errorPart matches any text, so for the timeouts and the closed
  // port the prefix check alone judges the message.
  struct Case {
    std::string name, url;
    HttpOptions options;
    long status;
    std::string errorPart;
    bool bodyKept;
  };
  HttpOptions smallCap;
  smallCap.maxBytes = 64 * 1024;
  HttpOptions quick;
  quick.totalTimeoutMs = 300;
  const std::vector<Case> cases = {
      {"server error", server.url("/status500"), {}, 500, "HTTP status 500", true},
      {"not UTF-8", server.url("/latin1"), {}, 200, "not valid UTF-8", false},
      {"over the cap", server.url("/big"), smallCap, 200, "larger than 65536 bytes", false},
      {"over the cap, streamed", server.url("/big-chunked"), smallCap, 200, "larger than 65536 bytes", false},
      {"slow past the total timeout", server.url("/slow"), quick, 0, "", false},
      {"silent past the total timeout", silent.url(), quick, 0, "", false},
      {"nothing listening", "http://127.0.0.1:" + std::to_string(closedPort()) + "/x", {}, 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A client per case, since the cap and the timeouts are given at construction.
    CurlHttpClient client(c.options);
    auto request = client.get(c.url);
    ASSERT_TRUE(awaitDone(client, request));
    const auto& r = request->response;
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(isConnectionError(r.error)) << r.error;
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    EXPECT_EQ(r.status, c.status);
    if (c.bodyKept) {
      EXPECT_EQ(r.body, "broken");
    }
    // A refused body must not be handed over beyond the cap either: 2 MiB were offered, and at
    // most 65536 bytes may be kept.
    EXPECT_LE(r.body.size(), c.options.maxBytes);
  }
  // The timeouts fired while the slow reply was still being held back.
  EXPECT_FALSE(server.slowAnswered);
}

TEST(CurlHttpClient, RefusesBadRequestsWithoutTouchingTheNetwork) {
  LoopbackServer server;
  CurlHttpClient client;
  const std::string ok = server.url("/echo");
  struct Case {
    std::string name, method, url;
    std::map<std::string, std::string> headers;
  };
  const std::vector<Case> cases = {
      {"ftp", "GET", "ftp://127.0.0.1/file", {}},
      {"file", "GET", "file:///etc/hostname", {}},
      {"scheme-less", "GET", "127.0.0.1/echo", {}},
      {"no host", "GET", "http://", {}},
      {"empty", "GET", "", {}},
      {"line break in url", "GET", ok + "\r\nX-Evil: 1", {}},
      {"method with a space", "GET /other HTTP/1.1", ok, {}},
      {"empty method", "", ok, {}},
      {"line break in a header value", "GET", ok, {{"X-Probe", "a\r\nX-Evil: 1"}}},
      {"colon in a header name", "GET", ok, {{"X-Probe: 1\r\nX", "v"}}},
  };
  std::vector<std::shared_ptr<platform::HttpRequest>> requests;
  for (const auto& c : cases) requests.push_back(client.send(c.method, c.url, "", c.headers));
  client.poll();  // refusals need no worker: they are all done at the first poll
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(requests[i]->done);
    EXPECT_FALSE(requests[i]->response.ok);
    EXPECT_TRUE(isConnectionError(requests[i]->response.error)) << requests[i]->response.error;
    // The text behind the line break must not turn up in the message.
    EXPECT_EQ(requests[i]->response.error.find("Evil"), std::string::npos);
  }
  // Checked before the next request, which does reach the server; the cases aimed at /echo would
  // have counted here.
  EXPECT_EQ(server.hits, 0);

  // Upper-case schemes are still http.
  auto upper = client.get("HTTP://127.0.0.1:" + ok.substr(ok.rfind(':') + 1));
  ASSERT_TRUE(awaitDone(client, upper));
  EXPECT_TRUE(upper->response.ok) << upper->response.error;
}

TEST(CurlHttpClient, ShutdownDoesNotWaitForSlowRequests) {
  LoopbackServer server;
  SilentServer silent;
  CurlHttpClient client(patient());
  auto slow = client.get(server.url("/slow"));
  auto quiet = client.get(silent.url());
  // Shutting down before the request has arrived would prove less; from here on the server is
  // holding it.
  ASSERT_TRUE(server.waitForSlowRequest());

  client.shutdown();
  // shutdown() came back while the server was still holding its reply.
  EXPECT_FALSE(server.slowAnswered);

  // A request made after shutdown() is still given back and ends with a connection error at the
  // next poll(), so callers need no special case.
  auto late = client.get(server.url("/ok"));
  client.poll();
  for (const auto& r : {slow, quiet, late}) {
    EXPECT_TRUE(r->done);
    EXPECT_FALSE(r->response.ok);
    EXPECT_TRUE(isConnectionError(r->response.error)) << r->response.error;
  }
  EXPECT_EQ(client.pending(), 0u);
  client.shutdown();  // a second call is harmless
}

TEST(CurlHttpClient, DestructorDoesNotWaitForSlowRequests) {
  LoopbackServer server;
  {
    // The end of the block destroys the client with its request in flight; had it waited for the
    // reply, slowAnswered would be true by then.
    CurlHttpClient client(patient());
    auto slow = client.get(server.url("/slow"));
    ASSERT_TRUE(server.waitForSlowRequest());
  }
  EXPECT_FALSE(server.slowAnswered);
}

TEST(CurlHttpClient, Utf8Check) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  // The limit is met from both sides: F4 8F BF BF is U+10FFFF and F4 90 80 80 would be 110000 in
  // hexadecimal. C0 AF spells the slash, 2F, in two bytes where one is enough, and ED A0 80 is
  // D800, a surrogate, which UTF-8 excludes.
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"ascii", "plain text {}", true},
      {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA5\x9A", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"latin-1 byte", "caf\xE9", false},
      {"lone continuation byte", "\x80", false},
      {"truncated sequence at the end", "ok\xE2\x82", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte nul", "\xE0\x80\x80", false},
      {"utf-16 surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CurlHttpClient::isValidUtf8(c.text), c.valid) << c.name;
}

}  // namespace
