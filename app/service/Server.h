#pragma once
// The companion service's HTTP routes over the stores.
#include <httplib.h>

#include <string>

#include "Collector.h"
#include "Config.h"
#include "Storage.h"
#include "TreeStore.h"

namespace service {

class Server {
 public:
  Server(const Config& config, Storage& storage);

  httplib::Server& http() { return http_; }

  // The server's clock in the form the game's web-service reader expects:
  // "yyyyMMdd HHmmss" (date, one separator, hour and minutes, then seconds).
  static std::string serverDatetimeNow();

 private:
  bool authorized(const httplib::Request& req) const;
  void routes();

  const Config& config_;
  Storage& storage_;
  TreeStore tree_;
  Collector collector_;
  httplib::Server http_;
};

}  // namespace service
