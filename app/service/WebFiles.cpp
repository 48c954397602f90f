#include "WebFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace service {

namespace {

namespace fs = std::filesystem;

// The page's kinds of file; anything else is not the page's and is not served.
const std::map<std::string, std::string>& contentTypes() {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},         {".data", "application/octet-stream"},
      {".css", "text/css; charset=utf-8"},   {".txt", "text/plain; charset=utf-8"},
  };
  return types;
}

// What the page may do: its own scripts, WebAssembly, and requests to this origin alone.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; "
    "connect-src 'self'; media-src 'self' blob:; base-uri 'none'; form-action 'none'; frame-ancestors 'self'";

WebReply plain(int status, const std::string& text) {
  WebReply r;
  r.status = status;
  r.body = text + "\n";
  r.headers = {{"X-Content-Type-Options", "nosniff"}};
  return r;
}

// A page file's name: letters, digits, '-', '_' and inner dots, never a leading dot.
bool isPageName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.';
  });
}

bool readWhole(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = std::move(s).str();
  return static_cast<bool>(in) || in.eof();
}

// `file` as a regular file inside `root` once every link is followed, else empty.
fs::path insideRoot(const fs::path& root, const fs::path& file) {
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return {};
  fs::path real = fs::canonical(file, ec);
  if (ec || real.parent_path() != base || !fs::is_regular_file(real, ec)) return {};
  return real;
}

}  // namespace

bool acceptsGzip(const std::string& acceptEncoding) {
  std::stringstream list(acceptEncoding);
  for (std::string item; std::getline(list, item, ',');) {
    std::string name = item.substr(0, item.find(';'));
    name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               name.end());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name != "gzip" && name != "*") continue;
    // "q=0" refuses it; any other weight takes it.
    const size_t q = item.find("q=");
    if (q != std::string::npos && std::strtod(item.c_str() + q + 2, nullptr) <= 0.0) continue;
    return true;
  }
  return false;
}

WebReply webFile(const std::string& root, const std::string& target, const std::string& acceptEncoding,
                 const std::string& ifNoneMatch) {
  const std::string path = target.substr(0, target.find_first_of("?#"));
  const std::string prefix = kWebPrefix;
  if (path.rfind(prefix, 0) != 0) return plain(404, "not part of the page");
  std::string name = path.substr(prefix.size());
  if (name.empty()) name = "index.html";
  // No escapes, no folders: a name is looked up as it is written, in the folder's top level.
  if (!isPageName(name)) return plain(404, "not part of the page");
  const size_t dot = name.rfind('.');
  const auto type = dot == std::string::npos ? contentTypes().end() : contentTypes().find(name.substr(dot));
  if (type == contentTypes().end()) return plain(404, "not part of the page");

  const fs::path file = insideRoot(root, fs::path(root) / name);
  if (file.empty()) return plain(404, "no such file in the page");
  WebReply r;
  r.contentType = type->second;
  fs::path send = file;
  const fs::path packed = insideRoot(root, fs::path(root) / (name + ".gz"));
  if (!packed.empty()) {
    r.headers.emplace_back("Vary", "Accept-Encoding");
    if (acceptsGzip(acceptEncoding)) {
      send = packed;
      r.headers.emplace_back("Content-Encoding", "gzip");
    }
  }
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // The tag names the bytes sent: their size and time, and which of the two copies.
  std::error_code ec;
  const auto stamp =
      static_cast<unsigned long long>(fs::last_write_time(send, ec).time_since_epoch().count());
  const std::string tag = "\"" + std::to_string(fs::file_size(send, ec)) + "-" + std::to_string(stamp) +
                          (send == packed ? "-gz" : "") + "\"";
  r.headers.emplace_back("ETag", tag);
  if (ifNoneMatch.find(tag) != std::string::npos) {
    r.status = 304;
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
  }
  if (!readWhole(send, r.body)) return plain(500, "the file cannot be read");
  r.status = 200;
  r.headers.emplace_back("Cache-Control", "no-cache");
  r.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
    r.headers.emplace_back("Content-Security-Policy", kPolicy);
  return r;
}

}  // namespace service
