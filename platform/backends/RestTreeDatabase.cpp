/*
 * Writes to a tree database through HTTP requests without waiting for the replies. set() and
 * remove() first sweep earlier requests, then send a new one and hand it to pending_, which logs a
 * failure at a later sweep. Without a base URL nothing is sent.
 */
#include "platform/backends/RestTreeDatabase.h"

#include <nlohmann/json.hpp>

#include "platform/services/Device.h"

namespace platform {

// pending_ is given token_ because the parameter has already been moved from; this relies on
// token_ being declared before pending_. Trailing slashes are cut because urlOf() adds its own.
RestTreeDatabase::RestTreeDatabase(HttpClient& http, std::string baseUrl, std::string token, LogFunction log)
    : http_(http), base_(std::move(baseUrl)), token_(std::move(token)), pending_(std::move(log), token_) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

void RestTreeDatabase::checkDependencies(std::function<void(bool available)> done) {
  if (done) done(!base_.empty());
}

std::string RestTreeDatabase::urlOf(const TreePath& path) const {
  std::string url = base_ + "/";
  for (size_t i = 0; i < path.segments().size(); ++i) {
    if (i) url += '/';
    url += percentEncode(path.segments()[i]);
  }
  return url + ".json";
}

std::map<std::string, std::string> RestTreeDatabase::headers() const {
  std::map<std::string, std::string> h{{"Content-Type", "application/json"}};
  if (!token_.empty()) h["Authorization"] = "Bearer " + token_;
  return h;
}

void RestTreeDatabase::set(const TreePath& path, const std::string& rawJson) {
  pending_.sweep();
  // Checked before the base URL, so bad JSON is logged even when nothing would be sent.
  if (!nlohmann::json::accept(rawJson)) {
    pending_.say("Tree database refused a write at /" + path.str() + ": not JSON");
    return;
  }
  if (base_.empty()) return;
  pending_.add(http_.send("PUT", urlOf(path), rawJson, headers()), "Tree database PUT /" + path.str());
}

void RestTreeDatabase::remove(const TreePath& path) {
  pending_.sweep();
  if (base_.empty()) return;
  pending_.add(http_.send("DELETE", urlOf(path), "", headers()), "Tree database DELETE /" + path.str());
}

std::optional<std::string> RestTreeDatabase::get(const TreePath&) { return std::nullopt; }

}  // namespace platform
