#pragma once
// The companion service's routes. Requests come whole from the front
// (Front.h), which read and framed them; each passes one gate (Access.h) that
// decides who may do what before any route sees it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Access.h"
#include "Collector.h"
#include "Config.h"
#include "Metrics.h"
#include "RequestReader.h"
#include "Storage.h"
#include "TreeStore.h"

namespace service {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Where a request came from, for the log line.
struct Peer {
  std::string remoteAddress = "127.0.0.1";
  int remotePort = 0;
};

struct Request {
  RequestHead head;
  std::string body;
  Peer peer;
  std::string path;   // the target up to '?', as sent
  std::string query;  // after '?', without it
  // The query's value of `name` ("" when absent), percent-decoded.
  std::string param(const std::string& name) const;
};

struct Response {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
  Headers headers;
};

// A whole response as it goes on the wire; `omitBody` for HEAD.
std::string wireResponse(const Response& response, bool keepAlive, bool omitBody = false);

class Router {
 public:
  Router(const Config& config, Storage& storage, Metrics& metrics);
  // The dashboard reads from `storage` instead (a standby, say); it must outlive the router.
  void readDashboardFrom(Storage& storage) { dashboard_ = &storage; }

  // Looks at a request whose head is in and whose body is not: what can be
  // refused from the head alone is refused here, before its body is read.
  std::optional<Refusal> screen(const RequestHead& head) const;
  // Whether the request is answered without the database (a lookup, health): cheap enough to
  // answer where it was read.
  bool instant(const RequestHead& head) const;
  // Answers one complete request and logs it; `requestId` names it in the log.
  Response respond(const RequestHead& head, std::string body, const Peer& peer, const std::string& requestId,
                   double startedAt);

  // A route tried after the built-in ones (a folder of static pages, say):
  // nothing when it does not take the request.
  using Extra = std::function<std::optional<Response>(const Request&)>;
  void addRoute(Extra route) { extra_.push_back(std::move(route)); }

  struct Reply {
    int status = 0;
    std::string body;
    Headers headers;
  };
  // One request without a connection (screened, then answered), for tests and fuzzing.
  Reply handle(const std::string& method, const std::string& target, const Headers& headers,
               const std::string& body);

  // The log line of one answered (or refused) request.
  void logRequest(const std::string& method, const std::string& target, int status, const Peer& peer,
                  const std::string& requestId, double seconds) const;

  Access& access() { return access_; }

 private:
  Response route(const Request& req, Caller& caller, std::string& routeName);
  Response treeRoute(const Request& req, Caller& caller);
  Response collectRoute(const Request& req, Caller& caller);
  Response dashboardRoute(const Request& req);

  const Config& config_;
  Storage& storage_;
  Storage* dashboard_ = &storage_;
  Metrics& metrics_;
  Access access_;
  TreeStore tree_;
  Collector collector_;
  std::vector<Extra> extra_;
};

// A fresh request id: the process and a count, unique across the processes of one host.
std::string newRequestId();

}  // namespace service
