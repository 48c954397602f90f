#include "Server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "Dashboard.h"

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
  if (expected.empty()) return false;
  unsigned char diff = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) diff |= given[i] ^ expected[i % expected.size()];
  return diff == 0;
}

// Route patterns are regular expressions; a configured path is matched literally.
std::string literalPattern(const std::string& path) {
  std::string out;
  for (char c : path) {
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

}  // namespace

Server::Server(const Config& config, Storage& storage)
    : config_(config), storage_(storage), tree_(storage), collector_(storage) {
  // Without SO_REUSEPORT a second instance on the same port fails to bind
  // instead of silently sharing the traffic.
  http_.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Replies go out as header and body writes; Nagle would hold the second for an ACK.
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  http_.set_payload_max_length(config.maxBodyBytes);
  // Idle keep-alive connections hold up a stop for at most this long.
  http_.set_keep_alive_timeout(1);
  http_.set_read_timeout(5, 0);
  http_.set_write_timeout(5, 0);
  http_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    // The raw path, as sent: no query string (it may carry credentials) and no bodies.
    const std::string path = req.target.empty() ? req.path : req.target.substr(0, req.target.find('?'));
    const std::string line = req.method + " " + printable(path) + " " + std::to_string(res.status) + "\n";
    std::fputs(line.c_str(), stderr);
  });
  http_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) fail(res, res.status, reason(res.status));
  });
  routes();
}

std::string Server::serverDatetimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d %H%M%S", &parts);
  return text;
}

bool Server::authorized(const httplib::Request& req) const {
  if (config_.token.empty()) return true;
  const std::string header = req.get_header_value("Authorization");
  const std::string scheme = "bearer ";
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
               if (!authorized(req)) return denied(res);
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
              if (!authorized(req)) return denied(res);
              auto path = nodePath(req, res);
              if (!path) return;
              if (path->empty()) return fail(res, 400, "the whole tree cannot be replaced");
              const json value = json::parse(req.body, nullptr, false);
              if (value.is_discarded()) return fail(res, 400, "the body is not JSON");
              tree_.set(*path, value);
              reply(res, 200, value);
            }));
  http_.Delete(anyNode,
               guarded([this, nodePath, denied](const httplib::Request& req, httplib::Response& res) {
                 if (!authorized(req)) return denied(res);
                 auto path = nodePath(req, res);
                 if (!path) return;
                 if (path->empty()) return fail(res, 400, "the whole tree cannot be removed");
                 tree_.remove(*path);
                 reply(res, 200, nullptr);
               }));
}

}  // namespace service
