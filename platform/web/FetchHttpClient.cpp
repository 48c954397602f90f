/*
 * Sends HTTP requests through the browser's fetch() and turns the outcome into a response. start()
 * files a request under a number in inFlight_ and passes that number to JavaScript, which keeps
 * its own entry for it, with the timer and abort handle, in Module.vantryFetches. The answer comes
 * back by number, answered() moves the request to finished_, and poll() writes the response into
 * it. Both sides drop their entry at the first outcome, so a later one finds nothing and is
 * ignored.
 */
#include "platform/web/FetchHttpClient.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>

// The page's side of a request. The answer comes back through vantry_fetch_answered with the
// body's bytes as they came; it is refused there when it is too long or not UTF-8 text.
// JavaScript inside, laid out as JavaScript.
// clang-format off
// NOLINTBEGIN
EM_JS(void, vantry_fetch_start,
      (void* client, int id, const char* method, const char* url, const char* headers, const char* body,
       int hasBody, int timeoutMs, int maxBytes),
      {
        const answer = (status, bytes, error) => {
          const pending = Module.vantryFetches && Module.vantryFetches.get(id);
          if (!pending || pending.client !== client) return;
          Module.vantryFetches.delete(id);
          clearTimeout(pending.timer);
          const data = bytes || new Uint8Array(0);
          const at = _malloc(data.length + 1);
          HEAPU8.set(data, at);
          const why = allocateUTF8(error || "");
          _vantry_fetch_answered(client, id, status, at, data.length, why);
          _free(at);
          _free(why);
        };
        Module.vantryFetches = Module.vantryFetches || new Map();
        const target = UTF8ToString(url);
        let address;
        try {
          address = new URL(target, location.href);
        } catch (e) {
          // Deferred because answer() looks the id up in the map, and the entry is stored on the
          // next line; a direct call would find nothing and drop the failure.
          setTimeout(() => answer(0, null, "connection error: not an address"), 0);
          Module.vantryFetches.set(id, {client: client, abort: null, timer: 0});
          return;
        }
        const abort = new AbortController();
        const timer = setTimeout(() => abort.abort(), timeoutMs);
        Module.vantryFetches.set(id, {client: client, abort: abort, timer: timer});
        if (address.origin !== location.origin) {
          // The request's entry is already stored with its timer, so answer() clears that timer
          // although no fetch was started.
          setTimeout(() => answer(0, null, "connection error: outside the page's origin"), 0);
          return;
        }
        const init = {
          method: UTF8ToString(method),
          headers: JSON.parse(UTF8ToString(headers)),
          credentials: "same-origin",
          redirect: "error",
          signal: abort.signal
        };
        if (hasBody) init.body = UTF8ToString(body);
        fetch(address.href, init)
            .then(async (r) => {
              const bytes = new Uint8Array(await r.arrayBuffer());
              if (bytes.length > maxBytes) return answer(r.status, null, "connection error: reply larger than " + maxBytes + " bytes");
              try {
                // The decoded text is thrown away: with fatal set, decode() throws on malformed
                // bytes, and that is all it is used for. The original bytes are what goes on to
                // the game.
                new TextDecoder("utf-8", {fatal: true}).decode(bytes);
              } catch (e) {
                // The real status is passed along, but the error text decides: answered() takes
                // its error branch even for a 200.
                return answer(r.status, null, "connection error: reply is not valid UTF-8");
              }
              answer(r.status, bytes, "");
            })
            .catch((e) => answer(0, null, abort.signal.aborted ? "connection error: timed out" : "connection error: " + e.message));
      });

// Deleting the entries is what silences the fetches. abort() makes their promises reject, but the
// handlers run after this function has returned, find no entry and do not call back into the
// client. The same holds for failures deferred with setTimeout.
EM_JS(void, vantry_fetch_abort_all, (void* client), {
  if (!Module.vantryFetches) return;
  Module.vantryFetches.forEach(function(pending, id) {
    if (pending.client !== client) return;
    clearTimeout(pending.timer);
    // Null for an address that could not be parsed, where no fetch exists to abort.
    if (pending.abort) pending.abort.abort();
    Module.vantryFetches.delete(id);
  });
});
// NOLINTEND
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void vantry_fetch_answered(void* client, int id, int status, const char* body,
                                                           int length, const char* error) {
  // The body is copied by its length, so zero bytes inside it survive, and it must be copied here
  // because the page frees both buffers as soon as this returns.
  static_cast<platform::FetchHttpClient*>(client)->answered(
      id, status, std::string(body, static_cast<size_t>(length)), error);
}

namespace platform {

FetchHttpClient::FetchHttpClient(HttpOptions options) : options_(options) {}

// The page holds a raw pointer to this client, so its entries must go before the object does.
// Unlike shutdown(), this queues no responses.
FetchHttpClient::~FetchHttpClient() { vantry_fetch_abort_all(this); }

std::shared_ptr<HttpRequest> FetchHttpClient::get(const std::string& url,
                                                  const std::map<std::string, std::string>& headers) {
  return start("GET", url, nullptr, headers);
}

std::shared_ptr<HttpRequest> FetchHttpClient::send(const std::string& method, const std::string& url,
                                                   const std::string& body,
                                                   const std::map<std::string, std::string>& headers) {
  // The body's address is passed even when the string is empty, so an empty body is still sent as
  // a body, while get() passes null for none.
  return start(method, url, &body, headers);
}

std::shared_ptr<HttpRequest> FetchHttpClient::start(const std::string& method, const std::string& url,
                                                    const std::string* body,
                                                    const std::map<std::string, std::string>& headers) {
  auto request = std::make_shared<HttpRequest>();
  // The comparison is exact, so "get" is refused like an unknown method. The refusal waits in
  // finished_, and the caller learns of it at the next poll() as with a failed transfer.
  if (method != "GET" && method != "PUT" && method != "POST" && method != "DELETE") {
    finished_.push_back({request, {false, 0, {}, "connection error: method " + method + " is not sent"}});
    return request;
  }
  int id = nextId_++;
  // Filed before the page is called, so that an answer can be matched to its request.
  inFlight_[id] = request;
  // Header values go as JSON, so no name or value can break out of the page's call.
  const std::string names =
      nlohmann::json(headers).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The page turns these pointers into its own strings before the call returns, so the local
  // header text and the caller's strings need not outlive it.
  vantry_fetch_start(this, id, method.c_str(), url.c_str(), names.c_str(), body ? body->c_str() : "",
                     body ? 1 : 0, static_cast<int>(options_.totalTimeoutMs),
                     static_cast<int>(options_.maxBytes));
  return request;
}

// A non-empty error means failure whatever the status. Without one the status decides: 204 is ok,
// while 404 keeps its body and gets the error "connection error: HTTP status 404".
void FetchHttpClient::answered(int id, long status, std::string body, const std::string& error) {
  auto it = inFlight_.find(id);
  if (it == inFlight_.end()) return;
  HttpResponse r;
  r.status = status;
  if (error.empty()) {
    r.ok = status >= 200 && status < 300;
    r.body = std::move(body);
    if (!r.ok) r.error = "connection error: HTTP status " + std::to_string(status);
  } else {
    r.error = error;
  }
  finished_.push_back({it->second, std::move(r)});
  inFlight_.erase(it);
}

void FetchHttpClient::poll() {
  std::vector<Done> done;
  // Takes the whole queue at once and leaves finished_ empty, so no response is delivered twice.
  // Requests are completed in the order they finished, not the order they were started.
  done.swap(finished_);
  for (Done& d : done) {
    d.request->response = std::move(d.response);
    d.request->done = true;
  }
}

void FetchHttpClient::shutdown() {
  // The abort comes first, so the page can no longer answer the requests failed below. Those
  // already in finished_ keep the answer they got.
  vantry_fetch_abort_all(this);
  for (auto& [id, request] : inFlight_)
    finished_.push_back({request, {false, 0, {}, "connection error: shut down"}});
  inFlight_.clear();
}

}  // namespace platform
