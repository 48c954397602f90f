#include "Router.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>

#include "Clock.h"
#include "Dashboard.h"
#include "Json.h"
#include "Url.h"
#include "WebFiles.h"

namespace service {
namespace {

using nlohmann::json;

Response reply(int status, const json& body) {
  Response r;
  r.status = status;
  r.body = body.dump();
  return r;
}

Response fail(int status, const std::string& message) { return reply(status, json{{"error", message}}); }

Response refusalResponse(const Refusal& refusal) {
  Response r = fail(refusal.status, refusal.message);
  r.headers = refusal.headers;
  return r;
}

// Request paths come from outside: control bytes would forge log lines.
std::string printable(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text.substr(0, 300)) {
    if (c < 0x20 || c == 0x7F || c == '\\' || c == ' ') {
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

// ?limit=N: at most the configured maximum; absent, the maximum itself.
size_t pageSize(const Request& req, const Config& config) {
  const std::string text = req.param("limit");
  if (text.empty()) return config.pageMax;
  size_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || n > config.pageMax) throw std::invalid_argument("limit must be a whole number");
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  if (n == 0) throw std::invalid_argument("limit must be at least 1");
  return std::min(n, config.pageMax);
}

void nextLink(Response& r, const std::string& path, size_t limit, const std::string& cursor) {
  r.headers.emplace_back("Link", "<" + path + "?limit=" + std::to_string(limit) +
                                     "&after=" + percentEncode(cursor) + ">; rel=\"next\"");
}

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isInstall(const Caller& c) { return c.kind == Caller::Kind::Install; }
bool isOperator(const Caller& c) { return c.kind == Caller::Kind::Operator; }

Response operatorOnly() { return refusalResponse(forbidden("this needs the operator's token")); }

}  // namespace

std::string Request::param(const std::string& name) const {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string item = query.substr(start, end - start);
    const size_t eq = item.find('=');
    if (percentDecode(item.substr(0, eq), true) == name)
      return eq == std::string::npos ? "" : percentDecode(item.substr(eq + 1), true);
    start = end + 1;
  }
  return "";
}

std::string wireResponse(const Response& response, bool keepAlive, bool omitBody) {
  std::string out =
      "HTTP/1.1 " + std::to_string(response.status) + " " + statusText(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += "Content-Type: " + response.contentType +
         "\r\nContent-Length: " + std::to_string(response.body.size()) +
         (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
  if (!omitBody) out += response.body;
  return out;
}

std::string newRequestId() {
  static std::atomic<uint64_t> count{0};
  static const std::string prefix = [] {
    char text[24];
    std::snprintf(text, sizeof text, "%x-", static_cast<unsigned>(getpid()));
    return std::string(text);
  }();
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(++count));
  return prefix + text;
}

Router::Router(const Config& config, Storage& storage, Metrics& metrics)
    : config_(config),
      storage_(storage),
      metrics_(metrics),
      access_(config, storage),
      tree_(storage),
      collector_(storage) {}

void Router::logRequest(const std::string& method, const std::string& target, int status, const Peer& peer,
                        const std::string& requestId, double seconds) const {
  // The raw path, as sent: no query string (it may carry credentials) and no bodies.
  char line[1024];
  const int length = std::snprintf(line, sizeof line, "%s %s %s %s %d %.1fms id=%s\n",
                                   formatTime(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ", true).c_str(),
                                   printable(peer.remoteAddress).c_str(), printable(method).c_str(),
                                   printable(target.substr(0, target.find('?'))).c_str(), status,
                                   seconds * 1000.0, printable(requestId).c_str());
  // One write of the whole line: no stream lock for the workers to queue on, and lines never mix.
  const size_t size = std::min(static_cast<size_t>(std::max(length, 0)), sizeof line - 1);
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, size);
}

bool Router::instant(const RequestHead& head) const {
  if (head.method != "GET" && head.method != "HEAD") return false;
  const std::string path = head.target.substr(0, head.target.find('?'));
  return path == "/qel_ws.php" || path == config_.geoPath || path == "/healthz";
}

std::optional<Refusal> Router::screen(const RequestHead& head) const { return access_.screen(head); }

Response Router::respond(const RequestHead& head, std::string body, const Peer& peer,
                         const std::string& requestId, double startedAt) {
  Request req{head, std::move(body), peer, head.target.substr(0, head.target.find('?')), ""};
  if (const size_t q = head.target.find('?'); q != std::string::npos) req.query = head.target.substr(q + 1);
  if (req.head.method == "HEAD") req.head.method = "GET";
  std::string routeName = "other";
  Response res;
  try {
    // What is answered at once is open to anyone: no credential is looked up for it.
    if (auto caller = instant(head) ? std::optional<Caller>(Caller{}) : access_.identify(head)) {
      res = route(req, *caller, routeName);
    } else {
      res = refusalResponse(unauthorized());
    }
  } catch (const DatabaseError& e) {
    reportStorageError(e.what());
    res = fail(500, "storage failed");
  } catch (const RefusedEvent& e) {
    res = fail(403, e.what());
  } catch (const std::invalid_argument& e) {
    res = fail(400, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "request failed: %s\n", e.what());
    res = fail(500, "internal error");
  }
  res.headers.emplace_back("X-Request-Id", requestId);
  const double seconds = secondsNow() - startedAt;
  metrics_.request(routeName, res.status, seconds);
  logRequest(head.method, head.target, res.status, peer, requestId, seconds);
  return res;
}

Response Router::route(const Request& req, Caller& caller, std::string& routeName) {
  const std::string& method = req.head.method;
  const std::string& path = req.path;

  if (path == "/healthz" && method == "GET") {
    routeName = "healthz";
    return reply(200, json{{"status", "up"}});
  }
  if (path == "/readyz" && method == "GET") {
    routeName = "readyz";
    try {
      storage_.read([](Sql& sql) { sql.run("SELECT 1"); });
    } catch (const DatabaseError& e) {
      reportStorageError(e.what());
      return fail(503, "the database does not answer");
    }
    return reply(200, json{{"status", "ready"}});
  }
  if (!config_.webDir.empty() && method == "GET" && path.starts_with(kWebPrefix)) {
    routeName = "web";
    WebReply page = webFile(config_.webDir, req.head.target, req.head.header("Accept-Encoding"),
                            req.head.header("If-None-Match"));
    return Response{page.status, std::move(page.body), page.contentType, std::move(page.headers)};
  }
  if (path == "/qel_ws.php" && method == "GET") {
    routeName = "lookup";
    return reply(200, json{{"qel_serverDatetime", config_.serverDatetime.value_or(formatTime(
                                                      std::time(nullptr), "%Y%m%d %H%M%S", false))},
                           {"vantry_bundleVersion", config_.minVersion},
                           {"gameLink", config_.gameLink}});
  }
  if (path == config_.geoPath && method == "GET") {
    routeName = "geolocation";
    json record = json::object();
    for (const char* const* m = locationMembers(); *m; ++m) record[*m] = config_.location.at(*m);
    return reply(200, record);
  }
  if (path == "/signup" && method == "POST") {
    routeName = "signup";
    if (auto refusal = access_.admitSignUp(req.peer.remoteAddress)) return refusalResponse(*refusal);
    return reply(200, json{{"token", access_.signUp()}});
  }
  if (path == "/collect" && (method == "POST" || method == "GET")) {
    routeName = "collect";
    return collectRoute(req, caller);
  }
  if (path == "/metrics" && method == "GET") {
    routeName = "metrics";
    if (!isOperator(caller)) return operatorOnly();
    Response r;
    r.body = metrics_.text();
    r.contentType = "text/plain; version=0.0.4; charset=utf-8";
    return r;
  }
  if (path == "/dashboard" && method == "GET") {
    routeName = "dashboard";
    if (!isOperator(caller)) return operatorOnly();
    return dashboardRoute(req);
  }
  if (path.ends_with(".json") && (method == "GET" || method == "PUT" || method == "DELETE")) {
    routeName = "tree";
    return treeRoute(req, caller);
  }
  for (const auto& extra : extra_) {
    if (auto r = extra(req)) {
      routeName = "extra";
      return *r;
    }
  }
  return fail(404, "not found");
}

Response Router::dashboardRoute(const Request& req) {
  std::map<std::string, std::string> query;
  for (const char* name : {"from", "to", "version", "country"})
    if (std::string v = req.param(name); !v.empty()) query.emplace(name, std::move(v));
  const std::time_t now = std::time(nullptr);
  const auto data = gatherDashboard(*dashboard_, now, readFilters(query, now));
  if (const std::string chart = req.param("csv"); !chart.empty()) {
    const auto csv = dashboardCsv(data, chart);
    if (!csv) return fail(404, "no such chart");
    Response r{200, *csv, "text/csv; charset=utf-8", {}};
    r.headers = {{"Content-Disposition", "attachment; filename=\"vantry-" + chart + ".csv\""},
                 {"X-Content-Type-Options", "nosniff"}};
    return r;
  }
  Response r{200, renderDashboard(data), "text/html; charset=utf-8", {}};
  // Everything on the page is drawn here: no script runs, nothing is fetched.
  r.headers = {{"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"},
               {"X-Content-Type-Options", "nosniff"}};
  return r;
}

Response Router::collectRoute(const Request& req, Caller& caller) {
  if (req.head.method == "GET") {
    if (!isOperator(caller)) return operatorOnly();
    const size_t limit = pageSize(req, config_);
    long long after = 0;
    if (const std::string a = req.param("after"); !a.empty()) {
      try {
        size_t used = 0;
        after = std::stoll(a, &used);
        if (used != a.size()) throw std::invalid_argument("");
      } catch (const std::exception&) {
        throw std::invalid_argument("after must be an event id");
      }
    }
    std::optional<long long> next;
    Response r = reply(200, collector_.list(limit, after, next));
    if (next) nextLink(r, "/collect", limit, std::to_string(*next));
    return r;
  }
  if (!isOperator(caller) && !isInstall(caller)) return refusalResponse(unauthorized());
  std::function<bool(const json&)> admit;
  // An install appends its own player's events, and those sent before it knew its player.
  std::map<std::string, bool> allowed;  // a batch names one player, or a few
  if (isInstall(caller)) {
    admit = [&](const json& event) {
      const auto user = event.find("user");
      if (user == event.end() || !user->is_string() || user->get<std::string>().empty()) return true;
      const std::string& player = user->get_ref<const std::string&>();
      auto it = allowed.find(player);
      if (it == allowed.end()) it = allowed.emplace(player, access_.mayPostAs(caller, player)).first;
      return it->second;
    };
  }
  const auto stored = collector_.store(req.body, req.head.header("Idempotency-Key"), admit,
                                       isInstall(caller) ? caller.credential : std::string());
  if (!stored.repeated) metrics_.eventsStored(stored.events);
  json answer{{"stored", stored.events}};
  if (stored.repeated) answer["repeated"] = true;  // taken before: nothing stored twice
  return reply(200, answer);
}

Response Router::treeRoute(const Request& req, Caller& caller) {
  std::string error;
  // Node paths are taken from the raw target and decoded segment by segment,
  // so an escaped '/' inside a name can never add a level.
  const auto path = TreeStore::parseTarget(req.head.target, error);
  if (!path) return fail(400, error);
  const std::string& method = req.head.method;
  const auto owner = ownerOf(*path);

  if (!isOperator(caller)) {
    if (!isInstall(caller)) return refusalResponse(unauthorized());
    // The shared list of countries is the one node outside its own that a game adds to.
    const bool sharedList = method == "PUT" && path->size() == 2 && (*path)[0] == "countries";
    if (method == "GET") {
      if (!owner || caller.player != *owner)
        return refusalResponse(forbidden("not this installation's node"));
    } else if (!sharedList && (!owner || !access_.own(caller, *owner))) {
      return refusalResponse(forbidden("not this installation's node"));
    }
  }

  if (method == "GET") {
    const size_t limit = pageSize(req, config_);
    std::optional<std::string> next;
    Response r = reply(200, tree_.get(*path, limit, req.param("after"), next));
    if (next) nextLink(r, req.path, limit, *next);
    return r;
  }
  if (path->empty())
    return fail(400, std::string("the whole tree cannot be ") + (method == "PUT" ? "replaced" : "removed"));
  if (method == "DELETE") {
    tree_.remove(*path);
    return reply(200, nullptr);
  }
  // The stored tree nests the path and the body: together they stay within the limit.
  if (path->size() >= kMaxJsonDepth) return fail(400, "the node path is too deep");
  std::string why;
  const auto value = parseJson(req.body, why, kMaxJsonDepth - path->size());
  if (!value) return fail(400, "the body is " + why);
  if (!numbersFit(*value, why)) return fail(400, "the body holds " + why);
  tree_.set(*path, *value);
  return reply(200, *value);
}

Router::Reply Router::handle(const std::string& method, const std::string& target, const Headers& headers,
                             const std::string& body) {
  RequestHead head{method, target, "HTTP/1.1", headers};
  const std::string id = newRequestId();
  if (auto refusal = screen(head)) {
    logRequest(method, target, refusal->status, Peer{}, id, 0);
    return Reply{refusal->status, json{{"error", refusal->message}}.dump(), refusal->headers};
  }
  Response r = respond(head, body, Peer{}, id, secondsNow());
  return Reply{r.status, method == "HEAD" ? "" : r.body, r.headers};
}

}  // namespace service
