#pragma once
// The tree database over a REST service: PUT and DELETE of "<base>/<path>.json".
#include <string>

#include "platform/backends/LogFunction.h"
#include "platform/backends/PendingRequests.h"
#include "platform/services/Http.h"
#include "platform/services/TreeDatabase.h"

namespace platform {

class RestTreeDatabase : public TreeDatabase {
 public:
  // `token`, when not empty, is sent only as "Authorization: Bearer <token>" and never logged.
  RestTreeDatabase(HttpClient& http, std::string baseUrl, std::string token, LogFunction log);

  // Calls back at once: true when a base URL is set.
  void checkDependencies(std::function<void(bool available)> done) override;
  // Fire-and-forget; invalid JSON is refused with a log line and nothing is sent.
  void set(const TreePath& path, const std::string& rawJson) override;
  void remove(const TreePath& path) override;
  // Always empty: a read through the network would stall the frame.
  std::optional<std::string> get(const TreePath& path) override;

  // Logs the writes that have failed since the last call; each write also does this.
  void poll() { pending_.sweep(); }
  // The address a node is written at, each segment percent-encoded once more so that the
  // server's own decoding gives back the escaped name.
  std::string urlOf(const TreePath& path) const;

 private:
  std::map<std::string, std::string> headers() const;
  HttpClient& http_;
  std::string base_;
  std::string token_;
  PendingRequests pending_;
};

}  // namespace platform
