#pragma once
// The companion service's HTTP routes over the stores.
#include <httplib.h>

#include <optional>
#include <string>

#include "Collector.h"
#include "Config.h"
#include "RequestReader.h"
#include "Storage.h"
#include "TreeStore.h"

namespace service {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Where a request came from, for the routing layer's request record.
struct Peer {
  std::string remoteAddress = "127.0.0.1";
  int remotePort = 0;
  std::string localAddress = "127.0.0.1";
  int localPort = 0;
};

class Server {
 public:
  Server(const Config& config, Storage& storage);

  // The routes. Requests reach them through respond(), never from a socket of
  // their own: the front (Front.h) reads every request first.
  httplib::Server& http() { return http_; }

  // Looks at a request whose head is in and whose body is not: a write
  // without the token is refused here, before its body is read.
  std::optional<Refusal> screen(const RequestHead& head) const;
  // The whole response to one complete request, as it goes on the wire.
  // `close` is set when the connection must close after it.
  std::string respond(const RequestHead& head, const std::string& body, const Peer& peer, bool keepAlive,
                      bool& close);

  struct Reply {
    int status = 0;
    std::string body;
  };
  // One request without a connection (screened, then answered), for tests and fuzzing.
  Reply handle(const std::string& method, const std::string& target, const Headers& headers,
               const std::string& body);

  // The log line of one answered request.
  static void logRequest(const std::string& method, const std::string& target, int status);

  // The server's clock in the form the game's web-service reader expects:
  // "yyyyMMdd HHmmss" (date, one separator, hour and minutes, then seconds).
  static std::string serverDatetimeNow();

 private:
  // The library's server, with its request processing reachable for in-memory streams.
  struct Routes : httplib::Server {
    using httplib::Server::process_request;
  };

  bool authorized(const std::string& authorization) const;
  void routes();

  const Config& config_;
  Storage& storage_;
  TreeStore tree_;
  Collector collector_;
  Routes http_;
};

}  // namespace service
