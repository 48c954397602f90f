// The real vantry-service on loopback against clients that misbehave on purpose:
// deep JSON, endless bodies, requests that never finish.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/service/Json.h"
#include "support/ServiceProcess.h"

namespace {

using nlohmann::json;
using servicetest::ServiceProcess;
using servicetest::TempDir;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One TCP connection driven byte by byte, for requests no HTTP library would send.
class RawConnection {
 public:
  // `source` is a loopback address of 127.0.0.0/8 to connect from, so one test can be several clients.
  explicit RawConnection(int port, const char* source = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (source) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, source, &from.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // False once the peer stops taking bytes (closed, reset, or not reading for `limit`).
  bool send(const std::string& bytes, std::chrono::milliseconds limit = 5s) {
    // The deadline is fixed once, so `limit` bounds the whole transfer and not each wait: a peer
    // that takes a few bytes now and then cannot stretch it.
    const auto deadline = Clock::now() + limit;
    size_t sent = 0;
    while (sent < bytes.size()) {
      pollfd p{fd_, POLLOUT, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
      // end the test program. MSG_DONTWAIT sends only what fits in the socket buffer, so the
      // waiting stays in poll, where the deadline counts, and `sent` marks where the next round
      // goes on.
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads until a whole response (head and its Content-Length body) is in, the
  // peer closes, or `limit` passes.
  std::string response(std::chrono::milliseconds limit) {
    // What has arrived by the deadline is returned even when it is cut short or empty; statusOf
    // turns an empty one into -1. Bytes are kept only for this call, so a second call on the same
    // connection starts with the next response.
    const auto deadline = Clock::now() + limit;
    std::string in;
    while (!complete(in)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // An orderly close (0) and an error such as a reset (-1) both count as closed.
      if (n <= 0) {
        closedByPeer = true;
        break;
      }
      in.append(buf, static_cast<size_t>(n));
    }
    return in;
  }

  // Like response(), taking at most `piece` bytes at a time with `pause` between: a slow reader.
  std::string pacedResponse(size_t piece, std::chrono::milliseconds pause, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::string in;
    std::string buf(piece, '\0');
    while (!complete(in)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) {
        closedByPeer = true;
        break;
      }
      in.append(buf.data(), static_cast<size_t>(n));
      std::this_thread::sleep_for(pause);
    }
    return in;
  }

  // True when the peer has closed the connection (after any bytes it still sends) within `limit`.
  bool closes(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
    }
  }

  // Set only when response() runs into the close. A response that is already whole ends the loop
  // first, so false does not prove that the connection is still open.
  bool closedByPeer = false;

 private:
  // For "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc" the head ends at 34, so the response is
  // whole at 34 + 4 + 3 = 41 bytes.
  static bool complete(const std::string& in) {
    const size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    if (in.rfind("HTTP/1.1 100", 0) == 0) return true;  // an interim response is whole at its head
    const std::string head = in.substr(0, end);
    const size_t at = head.find("Content-Length: ");
    // 16 is the length of "Content-Length: ", and stoul stops at the carriage return after the
    // digits. A head without that exact spelling counts as having no body.
    const size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    return in.size() >= end + 4 + length;
  }

  int fd_ = -1;
};

// The status starts after the 9 characters of "HTTP/1.1 " and needs three more, hence 12. An empty
// answer gives -1, so a timeout fails the comparison with any expected status.
int statusOf(const std::string& response) {
  if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return -1;
  return std::atoi(response.c_str() + 9);
}

// Writes the size in hex, so "{}\n" becomes "3\r\n{}\n\r\n". The closing "0\r\n\r\n" is left to
// the caller; without it the body stays unfinished, which several cases rely on.
std::string chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

// nested(2, "{\"a\":", "1", "}") gives {"a":{"a":1}}. It appends in loops, so the test itself
// needs no deep stack to build 500,000 levels.
std::string nested(size_t depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string out;
  out.reserve(depth * (open.size() + close.size()) + inner.size());
  for (size_t i = 0; i < depth; ++i) out += open;
  out += inner;
  for (size_t i = 0; i < depth; ++i) out += close;
  return out;
}

// SetUp runs before each test, so each one has its own process and directory. The tests compare
// whole trees and therefore count on finding nothing left by another.
class HostileRequests : public ::testing::Test {
 protected:
  static constexpr const char* kToken = "s3cret-Tok";

  void SetUp() override {
    std::string error;
    // Port 0 lets the system choose a free port, and start() learns the number from the service's
    // output. port() is therefore usable only after this succeeds; when it fails, gtest skips the
    // test body.
    ASSERT_TRUE(
        service.start({"--port", "0"}, dir.path() / "service.log", {{"VANTRY_SERVICE_TOKEN", kToken}}, error))
        << error;
    http = std::make_unique<httplib::Client>("127.0.0.1", service.port());
    http->set_connection_timeout(2);
    // A service that hangs shows up as an empty result after 5 s and does not block the run.
    http->set_read_timeout(5);
    http->set_default_headers({{"Authorization", std::string("Bearer ") + kToken}});
  }

  // Sends `head` plus `body`; the response that comes within `limit`.
  std::string exchange(const std::string& head, const std::string& body, std::chrono::milliseconds limit) {
    // The outcome of send is not checked: a service that refuses early may stop taking bytes while
    // its answer is still there to be read. Requests made here carry a token only if `head` has
    // one, as the default headers belong to `http`.
    RawConnection c(service.port());
    EXPECT_TRUE(c.connected());
    c.send(head + body);
    return c.response(limit);
  }

  // Members are destroyed in reverse order: the client goes first, then the service is killed, and
  // only then is the directory with its log removed.
  TempDir dir;
  ServiceProcess service;
  std::unique_ptr<httplib::Client> http;
};

TEST_F(HostileRequests, DeeplyNestedJsonIsRefusedAndTheServiceLivesOn) {
  ASSERT_TRUE(http->Put("/keep.json", R"({"stage":4})", "application/json"));
  struct Case {
    const char* name;
    std::string path, body;
  };
  // The collector case with a good first line also checks that a refused post stores none of its
  // lines, since /collect must be empty at the end. The unclosed body must be refused for its
  // depth, not for its missing brackets.
  const std::vector<Case> cases = {
      {"20,000 nested objects in the tree", "/users/A.json", nested(20000, R"({"a":)", "1", "}")},
      {"100,000 nested arrays in the tree", "/users/A.json", nested(100000, "[", "", "]")},
      {"500,000 nested arrays in one collector line", "/collect", nested(500000, "[", "", "]")},
      {"a deep second collector line", "/collect", "{\"ok\":1}\n" + nested(5000, R"({"a":)", "1", "}")},
      {"a deep tree body that is not even closed", "/users/A.json", std::string(200000, '[')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.path == "/collect" ? http->Post(c.path, c.body, "application/x-ndjson")
                                  : http->Put(c.path, c.body, "application/json");
    // A service that died on one body gives no answer here, or to the next case, so this line
    // checks survival as well as the refusal.
    ASSERT_TRUE(r) << "no answer: " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 400);
    EXPECT_NE(r->body.find("nested"), std::string::npos) << r->body;
  }
  // Nothing half-stored, nothing lost.
  auto tree = http->Get("/.json");
  ASSERT_TRUE(tree);
  EXPECT_EQ(json::parse(tree->body), (json{{"keep", {{"stage", 4}}}}));
  auto events = http->Get("/collect");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->body, "[]");
}

TEST_F(HostileRequests, DepthCountsTheNodePathTooSoEveryStoredTreeReadsBack) {
  // Half the limit in path segments: the body may nest the other half, not one level more.
  constexpr size_t kHalf = service::kMaxJsonDepth / 2;
  std::string deepPath;
  for (size_t i = 0; i < kHalf; ++i) deepPath += "/n";
  auto r = http->Put(deepPath + ".json", nested(kHalf + 1, "[", "", "]"), "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400) << r->body;
  r = http->Put(deepPath + ".json", nested(kHalf, R"({"a":)", "1", "}"), "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  // A path with as many segments as the limit is refused even when the body is a bare number.
  std::string tooDeep;
  for (size_t i = 0; i < service::kMaxJsonDepth; ++i) tooDeep += "/n";
  r = http->Put(tooDeep + ".json", "1", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400) << r->body;

  auto all = http->Get("/.json");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->status, 200);
  std::string error;
  // The root document holds the path levels and the body levels together, so this parse fails if
  // the service accepted more than it can read back.
  EXPECT_TRUE(service::parseJson(all->body, error)) << error;
}

TEST_F(HostileRequests, BodiesAreCappedAndTokensCheckedBeforeTheBodyIsRead) {
  const std::string auth = std::string("Authorization: Bearer ") + kToken + "\r\n";
  const std::string big(700 * 1024, 'x');  // two of these pass the 1 MiB limit
  struct Case {
    const char* name;
    std::string head, body;
    int status;
  };
  // None of these bodies is complete: a server that waits for the rest answers nothing in time.
  const std::vector<Case> cases = {
      {"chunked without a token, one chunk sent",
       "PUT /users/A.json HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n", chunk(big),
       401},
      {"chunked collector post without a token",
       "POST /collect HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n", chunk("{}\n"), 401},
      {"declared length without a token, nothing sent",
       "PUT /users/A.json HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000\r\n\r\n", "", 401},
      {"delete with a wrong token and a pending body",
       "DELETE /users/A.json HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer nope\r\nContent-Length: "
       "10\r\n\r\n",
       "", 401},
      {"expecting 100-continue without a token",
       "PUT /users/A.json HTTP/1.1\r\nHost: localhost\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n",
       "", 401},
      {"chunked past the limit with the token",
       "PUT /users/A.json HTTP/1.1\r\nHost: localhost\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n",
       chunk(big) + chunk(big), 413},
      {"declared length past the limit with the token",
       "PUT /users/A.json HTTP/1.1\r\nHost: localhost\r\n" + auth + "Content-Length: 2000000\r\n\r\n", "",
       413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string response = exchange(c.head, c.body, 3s);
    EXPECT_EQ(statusOf(response), c.status) << response.substr(0, 200);
    EXPECT_EQ(response.find("100 Continue"), std::string::npos);
  }

  // Within the limit, chunked and 100-continue bodies are read and stored as any other.
  const std::string stored = exchange("PUT /users/A.json HTTP/1.1\r\nHost: localhost\r\n" + auth +
                                          "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
                                      chunk("{\"stage\":") + chunk("7}") + "0\r\n\r\n", 3s);
  EXPECT_EQ(statusOf(stored), 200) << stored;
  RawConnection patient(service.port());
  ASSERT_TRUE(patient.send("PUT /users/B.json HTTP/1.1\r\nHost: localhost\r\n" + auth +
                           "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
  EXPECT_EQ(statusOf(patient.response(3s)), 100);
  ASSERT_TRUE(patient.send("12"));
  EXPECT_EQ(statusOf(patient.response(3s)), 200);

  auto tree = http->Get("/users.json");
  ASSERT_TRUE(tree);
  EXPECT_EQ(json::parse(tree->body), (json{{"A", {{"stage", 7}}}, {"B", 12}}));
}

TEST_F(HostileRequests, MalformedFramingIsRefused) {
  const std::string put =
      std::string("PUT /users/A.json HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer ") + kToken +
      "\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      {"length and chunked together",
       put + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n123\r\n0\r\n\r\n", 400},
      {"two different lengths", put + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n12", 400},
      {"a length that is not a number", put + "Content-Length: 1x\r\n\r\n1", 400},
      {"a coding other than chunked", put + "Transfer-Encoding: gzip\r\n\r\n", 400},
      {"a chunk size that is not hex", put + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"a chunk size past any limit", put + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", 413},
      {"a chunk without its line end", put + "Transfer-Encoding: chunked\r\n\r\n1\r\n12\r\n", 400},
      {"a header without a colon", "GET /qel_ws.php HTTP/1.1\r\nHost x\r\n\r\n", 400},
      {"a folded header line", "GET /qel_ws.php HTTP/1.1\r\nHost: localhost\r\n more\r\n\r\n", 400},
      {"no version", "GET /qel_ws.php\r\n\r\n", 400},
      {"a target too long", "GET /" + std::string(20000, 'a') + ".json HTTP/1.1\r\n\r\n", 414},
      {"headers too large", "GET /qel_ws.php HTTP/1.1\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n",
       431},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string response = exchange(c.request, "", 3s);
    EXPECT_EQ(statusOf(response), c.status) << response.substr(0, 200);
  }
  auto tree = http->Get("/.json");
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->body, "null");
}

TEST_F(HostileRequests, RangesAreIgnoredSoNoAnswerGrowsPastItsDocument) {
  const std::string value = "\"" + std::string(100 * 1024, 'r') + "\"";
  ASSERT_TRUE(http->Put("/big.json", value, "application/json"));
  std::string ranges = "bytes=0-";
  for (int i = 0; i < 1000; ++i) ranges += ",0-";
  const std::string response =
      exchange("GET /big.json HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + std::string(kToken) +
                   "\r\nRange: " + ranges + "\r\nConnection: close\r\n\r\n",
               "", 5s);
  EXPECT_EQ(statusOf(response), 200) << response.substr(0, 200);
  EXPECT_NE(response.find("Content-Length: " + std::to_string(value.size()) + "\r\n"), std::string::npos)
      << response.substr(0, 200);
}

TEST_F(HostileRequests, SlowClientsAreDroppedAndCannotStarveOthers) {
  // 64 clients that send one header line every 3 s and never finish.
  constexpr int kSlow = 64;
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(service.port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("GET /qel_ws.php HTTP/1.1\r\n");
  }
  const auto began = Clock::now();

  // Each round the slow clients send one more line; others are answered at once all the same.
  httplib::Client probe("127.0.0.1", service.port());
  probe.set_connection_timeout(1);
  probe.set_read_timeout(1);
  std::chrono::milliseconds worst{0};
  int answered = 0;
  for (int round = 0; round < 2; ++round) {
    for (auto& c : slow) c->send("X-Line-" + std::to_string(round) + ": slowly\r\n", 100ms);
    for (int i = 0; i < 10; ++i) {
      const auto sent = Clock::now();
      auto r = probe.Get("/qel_ws.php");
      worst = std::max(worst, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent));
      if (r && r->status == 200) ++answered;
    }
  }
  EXPECT_EQ(answered, 20);
  EXPECT_LT(worst, 1000ms);

  // Each slow client is told and dropped a few seconds after it connected.
  int dropped = 0;
  for (auto& c : slow) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(began + 8s - Clock::now());
    const std::string response = c->response(std::max(left, 100ms));
    if (c->closedByPeer || statusOf(response) == 408) ++dropped;
  }
  EXPECT_EQ(dropped, kSlow);
}

}  // namespace

namespace {

// A kept-alive connection that has had one answer and now waits.
std::unique_ptr<RawConnection> idleClient(int port, const char* source) {
  auto c = std::make_unique<RawConnection>(port, source);
  if (!c->connected() || !c->send("GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n") ||
      statusOf(c->response(3s)) != 200)
    return nullptr;
  return c;
}

// One GET from `source`, timed; -1 ms when it got no 200.
std::chrono::milliseconds served(int port, const char* source) {
  const auto began = Clock::now();
  RawConnection c(port, source);
  if (!c.connected() || !c.send("GET /healthz HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"))
    return std::chrono::milliseconds(-1);
  if (statusOf(c.response(3s)) != 200) return std::chrono::milliseconds(-1);
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
}

TEST(ConnectionLimits, IdleConnectionsMakeRoomAndNoAddressHoldsMostSlots) {
  TempDir dir;
  ServiceProcess service;
  std::string error;
  ASSERT_TRUE(service.start({"--port", "0", "--max-connections", "40", "--max-per-address", "20"},
                            dir.path() / "service.log", {}, error))
      << error;
  const int port = service.port();

  // Every slot held by kept-alive connections that wait: a new client is served at once all the same.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (const char* source : {"127.0.0.1", "127.0.0.3"}) {
    for (int i = 0; i < 20; ++i) {
      held.push_back(idleClient(port, source));
      ASSERT_NE(held.back(), nullptr) << source << " #" << i;
    }
  }
  for (const char* source : {"127.0.0.2", "127.0.0.1", "127.0.0.3"}) {
    const auto took = served(port, source);
    EXPECT_GE(took.count(), 0) << source;
    EXPECT_LT(took, 1000ms) << source;
  }

  // One address with requests begun and never finished holds its share, and no more.
  std::vector<std::unique_ptr<RawConnection>> busy;
  for (int i = 0; i < 20; ++i) {
    busy.push_back(std::make_unique<RawConnection>(port, "127.0.0.4"));
    ASSERT_TRUE(busy.back()->send("GET /qel_ws.php HTTP/1.1\r\n"));
  }
  // Its 21st connection is closed unanswered; another address is still served within a second.
  RawConnection extra(port, "127.0.0.4");
  ASSERT_TRUE(extra.connected());
  extra.send("GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(extra.response(3s), "");
  EXPECT_TRUE(extra.closedByPeer);
  const auto took = served(port, "127.0.0.5");
  EXPECT_GE(took.count(), 0);
  EXPECT_LT(took, 1000ms);
}

TEST(Draining, RequestsBegunOrInHandAtSigtermAreAnsweredAndKept) {
  TempDir dir;
  const std::string db = (dir.path() / "tree.sqlite3").string();
  ServiceProcess service;
  std::string error;
  ASSERT_TRUE(service.start({"--port", "0", "--db", db}, dir.path() / "service.log", {}, error)) << error;

  // Requests whose bodies are half sent when the signal comes, and one connection that only waits.
  constexpr int kInFlight = 8;
  std::vector<std::unique_ptr<RawConnection>> inFlight;
  std::vector<std::string> rests;
  for (int i = 0; i < kInFlight; ++i) {
    const std::string body = json{{"n", i}, {"pad", std::string(2000, 'p')}}.dump();
    inFlight.push_back(std::make_unique<RawConnection>(service.port()));
    ASSERT_TRUE(inFlight.back()->send("PUT /drain/N" + std::to_string(i) +
                                      ".json HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 1000)));
    rests.push_back(body.substr(1000));
  }
  auto waiting = idleClient(service.port(), "127.0.0.1");
  ASSERT_NE(waiting, nullptr);

  ASSERT_EQ(kill(service.pid(), SIGTERM), 0);
  // The waiting connection goes; the requests begun are finished and answered, then closed.
  EXPECT_TRUE(waiting->closes(5s));
  for (int i = 0; i < kInFlight; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(inFlight[i]->send(rests[i]));
    const std::string response = inFlight[i]->response(5s);
    EXPECT_EQ(statusOf(response), 200) << response;
    EXPECT_NE(response.find("Connection: close"), std::string::npos) << response;
  }
  EXPECT_EQ(service.stop(0, 10s), 0);  // signal 0: only waits for the exit

  ASSERT_TRUE(service.start({"--port", "0", "--db", db}, dir.path() / "service2.log", {}, error)) << error;
  httplib::Client client("127.0.0.1", service.port());
  const auto tree = client.Get("/drain.json");
  ASSERT_TRUE(tree);
  const json stored = json::parse(tree->body);
  EXPECT_EQ(stored.size(), static_cast<size_t>(kInFlight)) << tree->body;
  for (int i = 0; i < kInFlight; ++i) EXPECT_EQ(stored["N" + std::to_string(i)]["n"], i);
}

}  // namespace

namespace {

// A download slower than the write limit goes on while it moves; one that stops is dropped.
TEST(SlowDownloads, AResponseThatMovesIsSentWholeAndAStalledOneIsDropped) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "web");
  std::string big(32 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  dir.write("web/big.data", big);
  ServiceProcess service;
  std::string error;
  ASSERT_TRUE(service.start({"--port", "0", "--web", (dir.path() / "web").string(), "--write-timeout", "300"},
                            dir.path() / "service.log", {}, error))
      << error;
  const std::string get = "GET /play/big.data HTTP/1.1\r\nHost: localhost\r\n\r\n";

  RawConnection moving(service.port());
  ASSERT_TRUE(moving.send(get));
  const auto began = Clock::now();
  const std::string in = moving.pacedResponse(64 << 10, 2ms, 30s);
  EXPECT_GT(Clock::now() - began, 300ms) << "the download was not slower than the write limit";
  ASSERT_EQ(statusOf(in), 200) << in.substr(0, 200);
  EXPECT_EQ(in.size() - (in.find("\r\n\r\n") + 4), big.size());

  RawConnection stalled(service.port());
  ASSERT_TRUE(stalled.send(get));
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(stalled.closes(5s));
}

}  // namespace
