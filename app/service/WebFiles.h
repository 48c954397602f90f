#pragma once
// The browser build's page, served from a folder by the service itself, so that one origin
// carries the game and its backend. Only the page's own files are served, by name, from the
// folder's top level: nothing outside it, no folder listing, no hidden file.
#include <string>
#include <utility>
#include <vector>

namespace service {

// Where the page is served: /play/ and the files below it.
inline constexpr const char* kWebPrefix = "/play/";

struct WebReply {
  int status = 404;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The answer to GET `target` (the raw request target, query allowed) from the page folder
// `root`. A file with a .gz copy beside it is sent compressed when `acceptEncoding` takes gzip.
// Each answer carries an ETag; `ifNoneMatch` naming it gets 304 and no body, so a reload
// downloads nothing that has not changed.
WebReply webFile(const std::string& root, const std::string& target, const std::string& acceptEncoding,
                 const std::string& ifNoneMatch = {});

// True when `acceptEncoding` (an Accept-Encoding header) takes gzip.
bool acceptsGzip(const std::string& acceptEncoding);

}  // namespace service
