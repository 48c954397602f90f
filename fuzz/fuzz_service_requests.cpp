// Any bytes as requests to the companion service, answered by its routes over an
// in-memory store. The first byte picks the form:
//   odd:  a raw connection stream (request heads, chunked or sized bodies, several
//         requests in a row), delivered in pieces whose size the second byte sets;
//   even: a node path up to the first newline and a body after it, written to the
//         tree, posted to the collector, read back and removed.
// Never a crash, never a 500, and everything the service answers reads as JSON.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/service/Json.h"
#include "app/service/Metrics.h"
#include "app/service/RequestReader.h"
#include "app/service/Router.h"
#include "app/service/Storage.h"

namespace {

using service::Router;

// One service for the whole run; its store is emptied before every input.
struct Harness {
  static service::Config settings() {
    // As the service starts: every setting at its default, the token from the environment.
    const char* argv[] = {"vantry-service"};
    service::Config c;
    std::string error;
    if (service::parseCommandLine(1, argv, "fuzz-token", c, error) != service::ParseResult::Run) std::abort();
    return c;
  }
  service::Config config = settings();
  std::unique_ptr<service::Storage> storage = service::openStorage(":memory:");
  service::Metrics metrics;
  Router server{config, *storage, metrics};
};

Harness& harness() {
  static Harness h;
  return h;
}

Router& server() { return harness().server; }

void clearStore() {
  harness().storage->write([](service::Sql& sql) {
    sql.run("DELETE FROM tree");
    sql.run("DELETE FROM events");
  });
}

void check(bool condition) {
  if (!condition) std::abort();
}

int statusOf(const std::string& response) {
  if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return 0;
  return std::atoi(response.c_str() + 9);
}

std::string bodyOf(const std::string& response) {
  const size_t at = response.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : response.substr(at + 4);
}

bool readsAsJson(const std::string& text) {
  std::string error;
  return service::parseJson(text, error).has_value();
}

void checkReply(int status, const std::string& body) {
  check(status >= 200 && status < 500);
  check(readsAsJson(body));
}

void rawStream(std::string_view bytes, size_t piece) {
  const service::RequestLimits limits;
  service::RequestReader reader(limits);
  size_t at = 0;
  for (int requests = 0; requests < 8;) {
    const auto state = reader.state();
    if (state == service::RequestReader::State::Failed) {
      const auto& refusal = reader.refusal();
      check(refusal.status >= 400 && refusal.status < 500);
      check(readsAsJson(bodyOf(service::wireRefusal(refusal))));
      return;
    }
    if (state == service::RequestReader::State::Done) {
      Router& s = server();
      if (auto refusal = s.screen(reader.head())) {
        check(refusal->status == 401 || refusal->status == 403 || refusal->status == 421);
      } else {
        const bool keepAlive = reader.head().keepAlive();
        const std::string response = service::wireResponse(
            s.respond(reader.head(), reader.body(), service::Peer{}, service::newRequestId(), 0), keepAlive,
            reader.head().method == "HEAD");
        const int status = statusOf(response);
        check(status >= 200 && status < 500);
        // HEAD answers carry no body.
        const std::string body = bodyOf(response);
        check(body.empty() || readsAsJson(body));
        if (!keepAlive) return;
      }
      reader = service::RequestReader(limits);
      ++requests;
      continue;
    }
    if (at >= bytes.size()) return;
    const size_t n = std::min(piece, bytes.size() - at);
    at += reader.feed(bytes.substr(at, n));
  }
}

void treeAndCollector(std::string_view bytes) {
  const size_t nl = bytes.find('\n');
  const std::string target(bytes.substr(0, nl));
  const std::string body(nl == std::string_view::npos ? std::string_view() : bytes.substr(nl + 1));
  // Node paths only: the other routes answer pages and text, which the raw form reaches.
  if (!target.substr(0, target.find('?')).ends_with(".json")) return;
  Router& s = server();
  const service::Headers auth = {{"Authorization", "Bearer fuzz-token"}};

  const auto put = s.handle("PUT", target, auth, body);
  checkReply(put.status, put.body);
  const auto get = s.handle("GET", target, auth, "");
  checkReply(get.status, get.body);
  // A write that was taken reads back.
  if (put.status == 200) check(get.status == 200);

  const auto posted = s.handle("POST", "/collect", auth, body);
  checkReply(posted.status, posted.body);
  const auto all = s.handle("GET", "/.json", auth, "");
  checkReply(all.status, all.body);
  const auto removed = s.handle("DELETE", target, auth, "");
  checkReply(removed.status, removed.body);
  if (removed.status == 200) check(s.handle("GET", target, auth, "").body == "null");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  clearStore();
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (data[0] & 1)
    rawStream(bytes, 1 + data[1] % 64);
  else
    treeAndCollector(bytes);
  return 0;
}
