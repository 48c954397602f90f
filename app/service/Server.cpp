#include "Server.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "Dashboard.h"
#include "Json.h"
#include "WebFiles.h"

namespace service {
namespace {

using nlohmann::json;

void reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

void fail(httplib::Response& res, int status, const std::string& message) {
  reply(res, status, json{{"error", message}});
}

// Request paths come from outside: control bytes would forge log lines.
std::string printable(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text.substr(0, 300)) {
    // The backslash is escaped too, so a typed "\x0a" cannot be mistaken for the byte 0x0A, which
    // is printed that way.
    if (c < 0x20 || c == 0x7F || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > 300) out += "...";
  return out;
}

// Compares every byte whatever the first difference, so timing tells nothing.
bool sameSecret(const std::string& given, const std::string& expected) {
  // An empty secret matches nothing, and the modulo below needs a non-zero length.
  if (expected.empty()) return false;
  // A length difference is recorded at the start because the index wraps: "abcabc" against "abc"
  // shows no differing byte, yet has to fail.
  unsigned char diff = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) diff |= given[i] ^ expected[i % expected.size()];
  return diff == 0;
}

// Route patterns are regular expressions; a configured path is matched literally.
std::string literalPattern(const std::string& path) {
  std::string out;
  for (char c : path) {
    // "/qel_ws.php" becomes "/qel_ws\.php"; unescaped, its dot would match other characters too.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string reason(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 404:
      return "not found";
    case 413:
      return "request body too large";
    case 414:
      return "request target too long";
    default:
      return "request failed";
  }
}

// Storage and unexpected errors are logged and answered with a fixed text, while the text of an
// invalid_argument goes to the client. That type derives from std::exception, so its catch has to
// come first.
template <typename Handler>
httplib::Server::Handler guarded(Handler handler) {
  return [handler](const httplib::Request& req, httplib::Response& res) {
    try {
      handler(req, res);
    } catch (const DatabaseError& e) {
      std::fprintf(stderr, "storage error: %s\n", e.what());
      fail(res, 500, "storage failed");
    } catch (const std::invalid_argument& e) {
      fail(res, 400, e.what());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "request failed: %s\n", e.what());
      fail(res, 500, "internal error");
    }
  };
}

// A complete request in memory, read by the routing layer; its response is collected.
class MemoryStream : public httplib::Stream {
 public:
  // Keeps references only, so the request, the response string and the peer have to outlive the
  // stream, as they do in respond().
  MemoryStream(const std::string& in, std::string& out, const Peer& peer) : in_(in), out_(out), peer_(peer) {}

  bool is_readable() const override { return at_ < in_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    // at_ never passes the end, so a read there copies nothing and returns 0, the end of input.
    const size_t n = std::min(size, in_.size() - at_);
    std::memcpy(ptr, in_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.remoteAddress;
    port = peer_.remotePort;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.localAddress;
    port = peer_.localPort;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  const std::string& in_;
  size_t at_ = 0;
  std::string& out_;
  const Peer& peer_;
};

bool needsToken(const std::string& method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

}  // namespace

Server::Server(const Config& config, Storage& storage)
    : config_(config), storage_(storage), tree_(storage), collector_(storage) {
  // The front caps every body while reading it; this is the same limit once more.
  http_.set_payload_max_length(config.maxBodyBytes);
  http_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    logRequest(req.method, req.target.empty() ? req.path : req.target, res.status);
  });
  // Replies made by fail() already have a body and are kept; an error without one gets the same
  // JSON shape here.
  http_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) fail(res, res.status, reason(res.status));
  });
  routes();
}

// localtime_r fills the caller's own struct, so threads do not share a buffer. The result is in
// local time.
std::string Server::serverDatetimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d %H%M%S", &parts);
  return text;
}

void Server::logRequest(const std::string& method, const std::string& target, int status) {
  // The raw path, as sent: no query string (it may carry credentials) and no bodies.
  const std::string line = printable(method) + " " + printable(target.substr(0, target.find('?'))) + " " +
                           std::to_string(status) + "\n";
  std::fputs(line.c_str(), stderr);
}

// Needs only the head, so a write without the token can be refused before its body is read. No
// value means the request may go on.
std::optional<Refusal> Server::screen(const RequestHead& head) const {
  if (!needsToken(head.method) || authorized(head.header("Authorization"))) return std::nullopt;
  return Refusal{401, "a valid bearer token is required", {{"WWW-Authenticate", "Bearer"}}};
}

// Does not call screen() itself; the writing handlers check the token again. close tells the
// caller whether to end the connection.
std::string Server::respond(const RequestHead& head, const std::string& body, const Peer& peer,
                            bool keepAlive, bool& close) {
  const std::string request = wireRequest(head, body, keepAlive);
  std::string response;
  MemoryStream stream(request, response, peer);
  bool closed = !keepAlive;
  http_.process_request(stream, !keepAlive, closed, nullptr);
  // Either side can end the connection: process_request may set closed even when keepAlive is
  // true.
  close = closed || !keepAlive;
  return response;
}

Server::Reply Server::handle(const std::string& method, const std::string& target, const Headers& headers,
                             const std::string& body) {
  RequestHead head{method, target, "HTTP/1.1", headers};
  if (auto refusal = screen(head)) return Reply{refusal->status, json{{"error", refusal->message}}.dump()};
  bool close = false;
  const std::string response = respond(head, body, Peer{}, false, close);
  Reply reply;
  // "HTTP/1.1 " has 9 characters, so atoi starts at the code and stops at the space after it:
  // "HTTP/1.1 404 Not Found" gives 404. With any other start, the default status of Reply stays.
  if (response.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::atoi(response.c_str() + 9);
  const size_t bodyAt = response.find("\r\n\r\n");
  if (bodyAt != std::string::npos) reply.body = response.substr(bodyAt + 4);
  return reply;
}

bool Server::authorized(const std::string& header) const {
  // With no token configured the check is off and every request is accepted.
  if (config_.token.empty()) return true;
  const std::string scheme = "bearer ";
  // At least one character has to follow "bearer ", which also keeps the loop's index inside the
  // header.
  if (header.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) return false;
  }
  return sameSecret(header.substr(scheme.size()), config_.token);
}

void Server::routes() {
  auto denied = [](httplib::Response& res) {
    res.set_header("WWW-Authenticate", "Bearer");
    fail(res, 401, "a valid bearer token is required");
  };

  if (!config_.webDir.empty()) {
    http_.Get(std::string(kWebPrefix) + ".*",
              guarded([this](const httplib::Request& req, httplib::Response& res) {
                WebReply page = webFile(config_.webDir, req.target, req.get_header_value("Accept-Encoding"),
                                        req.get_header_value("If-None-Match"));
                res.status = page.status;
                for (const auto& [name, value] : page.headers) res.set_header(name, value);
                res.set_content(page.body, page.contentType);
              }));
  }
  http_.Get(literalPattern("/qel_ws.php"), guarded([this](const httplib::Request&, httplib::Response& res) {
              reply(res, 200,
                    json{{"qel_serverDatetime", config_.serverDatetime.value_or(serverDatetimeNow())},
                         {"vantry_bundleVersion", config_.minVersion},
                         {"gameLink", config_.gameLink}});
            }));

  http_.Get(literalPattern(config_.geoPath), guarded([this](const httplib::Request&, httplib::Response& res) {
              json record = json::object();
              for (const char* const* m = locationMembers(); *m; ++m) record[*m] = config_.location.at(*m);
              reply(res, 200, record);
            }));

  http_.Post("/collect", guarded([this, denied](const httplib::Request& req, httplib::Response& res) {
               if (!authorized(req.get_header_value("Authorization"))) return denied(res);
               reply(res, 200, json{{"stored", collector_.store(req.body)}});
             }));
  http_.Get("/collect", guarded([this](const httplib::Request&, httplib::Response& res) {
              reply(res, 200, collector_.list());
            }));

  // Read-only, open like the other reads.
  http_.Get("/dashboard", guarded([this](const httplib::Request&, httplib::Response& res) {
              res.status = 200;
              // Everything on the page is drawn here: no script runs, nothing is fetched.
              res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
              res.set_header("X-Content-Type-Options", "nosniff");
              res.set_content(renderDashboard(gatherDashboard(storage_, std::time(nullptr))),
                              "text/html; charset=utf-8");
            }));

  // Node paths are taken from the raw target and decoded segment by segment,
  // so an escaped '/' inside a name can never add a level.
  auto nodePath = [](const httplib::Request& req, httplib::Response& res) -> std::optional<Segments> {
    std::string error;
    auto path = TreeStore::parseTarget(req.target, error);
    if (!path) fail(res, 400, error);
    return path;
  };
  const std::string anyNode = R"([\s\S]*\.json)";

  http_.Get(anyNode, guarded([this, nodePath](const httplib::Request& req, httplib::Response& res) {
              if (auto path = nodePath(req, res)) reply(res, 200, tree_.get(*path));
            }));
  http_.Put(anyNode, guarded([this, nodePath, denied](const httplib::Request& req, httplib::Response& res) {
              if (!authorized(req.get_header_value("Authorization"))) return denied(res);
              auto path = nodePath(req, res);
              if (!path) return;
              if (path->empty()) return fail(res, 400, "the whole tree cannot be replaced");
              // The stored tree nests the path and the body: together they stay within the limit.
              if (path->size() >= kMaxJsonDepth) return fail(res, 400, "the node path is too deep");
              std::string why;
              const auto value = parseJson(req.body, why, kMaxJsonDepth - path->size());
              if (!value) return fail(res, 400, "the body is " + why);
              tree_.set(*path, *value);
              reply(res, 200, *value);
            }));
  http_.Delete(anyNode,
               guarded([this, nodePath, denied](const httplib::Request& req, httplib::Response& res) {
                 if (!authorized(req.get_header_value("Authorization"))) return denied(res);
                 auto path = nodePath(req, res);
                 if (!path) return;
                 if (path->empty()) return fail(res, 400, "the whole tree cannot be removed");
                 tree_.remove(*path);
                 reply(res, 200, nullptr);
               }));
}

}  // namespace service
