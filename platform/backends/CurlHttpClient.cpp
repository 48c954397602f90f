/*
 * Runs HTTP transfers through libcurl on one worker thread and hands the outcomes over on the
 * thread that calls poll(). start() checks a request, wraps it in a Job and queues it; run()
 * drives the queued jobs through curl's multi handle and puts each outcome in finished_; poll()
 * moves those into the requests and marks them done. Refused requests also go through finished_,
 * so callers learn of every failure the same way. mutex_ guards the two queues, the counter and
 * the stop flag, while the transfers themselves belong to the worker alone.
 */
#include "platform/backends/CurlHttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <type_traits>
#include <vector>

namespace platform {
namespace {

constexpr const char* kFailure = "connection error";

// libcurl, and the TLS library under it, load on the first request rather than with the program:
// a run that makes none (offline, or a window that has not looked anything up yet) never pays
// for them. The functions are looked up once, whichever thread gets here first.
struct CurlLibrary {
  // True only when every function below was found and global initialisation succeeded. Until then
  // the pointers may be null, so callers test it first.
  bool ok = false;
  // decltype takes just the type from curl's header without evaluating the expression, so the
  // program needs no link to libcurl.
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_free) free = nullptr;

  CurlLibrary() {
    // RTLD_NOW resolves the library's symbols here, so an incomplete installation fails at loading
    // and not in the middle of a transfer. RTLD_LOCAL keeps those symbols out of the lookup for
    // other libraries.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) lib = dlopen("libcurl.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    bool found = true;
    // One missing name leaves `found` false for good, so a libcurl too old to have
    // curl_multi_poll, say, counts as no library at all.
    auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      found = found && fn != nullptr;
    };
    bind(global_init, "curl_global_init");
    bind(easy_init, "curl_easy_init");
    bind(easy_setopt, "curl_easy_setopt");
    bind(easy_getinfo, "curl_easy_getinfo");
    bind(easy_cleanup, "curl_easy_cleanup");
    bind(easy_strerror, "curl_easy_strerror");
    bind(slist_append, "curl_slist_append");
    bind(slist_free_all, "curl_slist_free_all");
    bind(multi_init, "curl_multi_init");
    bind(multi_add_handle, "curl_multi_add_handle");
    bind(multi_remove_handle, "curl_multi_remove_handle");
    bind(multi_perform, "curl_multi_perform");
    bind(multi_info_read, "curl_multi_info_read");
    bind(multi_poll, "curl_multi_poll");
    bind(multi_wakeup, "curl_multi_wakeup");
    bind(multi_cleanup, "curl_multi_cleanup");
    bind(url, "curl_url");
    bind(url_set, "curl_url_set");
    bind(url_get, "curl_url_get");
    bind(url_cleanup, "curl_url_cleanup");
    bind(free, "curl_free");
    // libcurl wants one global initialisation before any handle exists. The library stays
    // loaded for the rest of the run: its handles and threads may outlive any one client.
    ok = found && global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }
};

// C++ initialises a local static once and makes other threads wait for it, so no lock is needed. A
// failed load is remembered too and not tried again.
const CurlLibrary& curl() {
  static const CurlLibrary library;
  return library;
}

// Gives "connection error" alone, or with a detail, as in "connection error: HTTP status 404".
std::string failureText(const std::string& detail) {
  return detail.empty() ? std::string(kFailure) : std::string(kFailure) + ": " + detail;
}

// HTTP header names ignore case, so a caller's "content-type" must count as Content-Type. The
// casts matter because std::tolower is undefined for negative char values.
bool equalsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool isTokenChar(unsigned char c) {
  // RFC 9110 token characters: what a method or a header name may consist of.
  static const std::string extra = "!#$%&'*+-.^_`|~";
  return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string::npos;
}

}  // namespace

// Owned by queued_ first, then by the worker's map. Once prepared it must stay at the same
// address, because curl holds pointers to the Job and its errorBuffer; moving the unique_ptr is
// fine.
struct CurlHttpClient::Job {
  std::shared_ptr<HttpRequest> request;
  std::string method;
  std::string url;
  bool hasBody = false;
  std::string body;
  std::map<std::string, std::string> headers;

  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string reply;
  size_t maxBytes = 0;
  bool overCap = false;
  // Starts zeroed, so finish() can tell by the first character whether curl wrote a message.
  std::array<char, CURL_ERROR_SIZE> errorBuffer{};

  // The easy handle must have left the multi handle by now. It goes before the header list, which
  // curl uses without copying.
  ~Job() {
    if (easy) curl().easy_cleanup(easy);
    if (headerList) curl().slist_free_all(headerList);
  }

  // Called by curl for each piece of the body. Returning anything but `n` makes curl abort the
  // transfer. With maxBytes 10 and 8 bytes held, a piece of 5 leaves room for 2: those are kept
  // and 0 is returned. The reply never outgrows maxBytes, so the subtraction cannot wrap.
  static size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const size_t n = size * count;
    const size_t room = job->maxBytes - job->reply.size();
    if (n > room) {
      // Keep what fits and stop the transfer: the reply is reported as too large.
      job->reply.append(data, room);
      job->overCap = true;
      return 0;
    }
    job->reply.append(data, n);
    return n;
  }

  // Builds the easy handle; false when curl refuses any of the settings.
  bool prepare(const HttpOptions& options) {
    easy = curl().easy_init();
    if (!easy) return false;
    maxBytes = options.maxBytes;
    bool ok = true;
    // After the first refusal the remaining settings are skipped and `ok` stays false.
    // curl_easy_setopt is variadic and converts nothing, so numbers must arrive in the exact type
    // curl expects, hence the L suffixes.
    auto set = [&](CURLoption opt, auto value) {
      ok = ok && curl().easy_setopt(easy, opt, value) == CURLE_OK;
    };

    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);  // signals would reach the whole program from this thread
    set(CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    set(CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    set(CURLOPT_WRITEFUNCTION, &Job::onData);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_ERRORBUFFER, errorBuffer.data());
    set(CURLOPT_USERAGENT, "QuorbleVantry");
#if LIBCURL_VERSION_NUM >= 0x075700
    // Dropping a transfer that is still resolving a name must not wait for the resolver.
    set(CURLOPT_QUICK_EXIT, 1L);
#endif

    if (method == "GET" && !hasBody) {
      // Lookup services may move; a body-carrying request is never replayed elsewhere.
      set(CURLOPT_HTTPGET, 1L);
      set(CURLOPT_FOLLOWLOCATION, 1L);
      set(CURLOPT_MAXREDIRS, 5L);
    } else if (method == "HEAD") {
      set(CURLOPT_NOBODY, 1L);
    } else {
      // The size comes first because curl copies the body during the next call; without it the
      // copy would end at the first zero byte. A POST with no body still gets an explicit length
      // of 0.
      if (hasBody || method == "POST" || method == "PUT" || method == "PATCH") {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        set(CURLOPT_COPYPOSTFIELDS, body.c_str());
      }
      // Post fields make curl send a POST, and no fields a GET; this replaces just the verb. A PUT
      // with a body is thus a POST transfer that says PUT.
      if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // Headers given by the caller win: the defaults below are added only when these stay false.
    bool hasContentType = false;
    bool hasExpect = false;
    for (const auto& [name, value] : headers) {
      hasContentType = hasContentType || equalsNoCase(name, "Content-Type");
      hasExpect = hasExpect || equalsNoCase(name, "Expect");
      // "Name;" is curl's way to send a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      // On failure curl returns null and leaves the old list intact, so headerList is replaced
      // only after the test and the destructor can still free it.
      curl_slist* grown = curl().slist_append(headerList, line.c_str());
      if (!grown) return false;
      headerList = grown;
    }
    auto add = [&](const char* line) {
      curl_slist* grown = curl().slist_append(headerList, line);
      if (grown) headerList = grown;
      return grown != nullptr;
    };
    // Without this line curl would label the body as a web form.
    if (hasBody && !hasContentType && !add("Content-Type: application/json")) return false;
    // Waiting for "100 Continue" only adds a round trip against servers that skip it.
    if (!hasExpect && !add("Expect:")) return false;
    set(CURLOPT_HTTPHEADER, headerList);
    return ok;
  }

  // Tests run from the least usable outcome to the best. A failed transfer reports status 0, a 200
  // with broken text keeps its status but loses the body, and a 404 keeps both status and page
  // with `ok` false.
  HttpResponse finish(CURLcode code) {
    HttpResponse r;
    long status = 0;
    curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Comes before the general test because a stop by onData() reaches us as a plain write error.
    // The second condition covers a server that announces too large a size up front.
    if (overCap || code == CURLE_FILESIZE_EXCEEDED) {
      r.status = status;
      r.body = std::move(reply);
      r.error = failureText("reply larger than " + std::to_string(maxBytes) + " bytes");
      return r;
    }
    if (code != CURLE_OK) {
      const std::string detail =
          errorBuffer[0] ? std::string(errorBuffer.data()) : curl().easy_strerror(code);
      r.error = failureText(detail);
      return r;
    }
    r.status = status;
    // Checked on the whole reply, since a character may be split between two pieces in onData().
    if (!isValidUtf8(reply)) {
      r.error = failureText("reply is not valid UTF-8");
      return r;
    }
    r.body = std::move(reply);
    // Redirects not followed end here as well, such as a 302 answering a POST.
    if (status < 200 || status > 299) {
      r.error = failureText("HTTP status " + std::to_string(status));
      return r;
    }
    r.ok = true;
    return r;
  }
};

CurlHttpClient::CurlHttpClient(HttpOptions options) : options_(options) {}

// A set multi_ means the worker already runs. It is assigned before the thread starts because
// run() reads it without the lock.
bool CurlHttpClient::startWorker() {
  if (multi_) return true;
  if (!curl().ok || !(multi_ = curl().multi_init())) return false;
  worker_ = std::thread([this] { run(); });
  return true;
}

// Outcomes not fetched by a last poll() are dropped here, and their requests never become done.
CurlHttpClient::~CurlHttpClient() { shutdown(); }

std::shared_ptr<HttpRequest> CurlHttpClient::get(const std::string& url,
                                                 const std::map<std::string, std::string>& headers) {
  return start("GET", url, nullptr, headers);
}

std::shared_ptr<HttpRequest> CurlHttpClient::send(const std::string& method, const std::string& url,
                                                  const std::string& body,
                                                  const std::map<std::string, std::string>& headers) {
  return start(method, url, &body, headers);
}

// Always returns a request, refused or not. The library test must precede isAllowedUrl(), which
// parses with curl's own functions.
std::shared_ptr<HttpRequest> CurlHttpClient::start(const std::string& method, const std::string& url,
                                                   const std::string* body,
                                                   const std::map<std::string, std::string>& headers) {
  auto request = std::make_shared<HttpRequest>();
  if (!isValidMethod(method)) {
    failLater(request, "unsupported request method");
    return request;
  }
  if (!curl().ok) {
    failLater(request, "no HTTP library");
    return request;
  }
  if (!isAllowedUrl(url)) {
    failLater(request, "only http and https addresses are allowed");
    return request;
  }
  for (const auto& [name, value] : headers) {
    if (!isValidHeader(name, value)) {
      failLater(request, "invalid request header");  // never the header itself: it may be a secret
      return request;
    }
  }

  auto job = std::make_unique<Job>();
  job->request = request;
  job->method = method;
  job->url = url;
  // An empty body counts as none, so send() with "GET" and an empty text follows redirects just as
  // get() does.
  job->hasBody = body && !body->empty();
  if (body) job->body = *body;
  job->headers = headers;
  {
    // Stop test, worker start and queueing share one lock. Otherwise shutdown() could do its final
    // sweep in between and leave this job without an outcome.
    std::lock_guard lock(mutex_);
    if (stopping_) {
      // Pushed directly because failLater() would lock the same non-recursive mutex again.
      finished_.push_back({request, HttpResponse{false, 0, {}, failureText("client is shut down")}});
      ++outstanding_;
      return request;
    }
    if (!startWorker()) {
      finished_.push_back({request, HttpResponse{false, 0, {}, failureText("request could not be set up")}});
      ++outstanding_;
      return request;
    }
    queued_.push_back(std::move(job));
    ++outstanding_;
    // Under the lock, so shutdown() cannot free the multi handle meanwhile.
    curl().multi_wakeup(static_cast<CURLM*>(multi_));
  }
  return request;
}

// Takes the lock itself, so it must be called without it. The request is counted here because
// poll() subtracts one for each entry it takes.
void CurlHttpClient::failLater(const std::shared_ptr<HttpRequest>& request, const std::string& detail) {
  std::lock_guard lock(mutex_);
  finished_.push_back({request, HttpResponse{false, 0, {}, failureText(detail)}});
  ++outstanding_;
}

// The entries are swapped out under the lock and delivered outside it, so the worker is not held
// up. `done` is set last, when the response is complete. Requests have no lock of their own: read
// them on the thread that polls.
void CurlHttpClient::poll() {
  std::deque<Done> ready;
  {
    std::lock_guard lock(mutex_);
    ready.swap(finished_);
    outstanding_ -= ready.size();
  }
  for (auto& d : ready) {
    d.request->response = std::move(d.response);
    d.request->done = true;
  }
}

size_t CurlHttpClient::pending() const {
  std::lock_guard lock(mutex_);
  return outstanding_;
}

// With three requests sent and one transfer over, this gives 1 and pending() gives 3; after poll()
// they give 0 and 2.
size_t CurlHttpClient::awaitingPoll() const {
  std::lock_guard lock(mutex_);
  return finished_.size();
}

// May be called again: once stopped and joined it returns at once. The join happens without the
// lock because the worker needs it to see the flag and to deliver its cancellations.
void CurlHttpClient::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !worker_.joinable()) return;
    stopping_ = true;
    if (multi_) curl().multi_wakeup(static_cast<CURLM*>(multi_));
  }
  // The worker only has to notice the flag: it never blocks on a transfer.
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  // After the join no other thread uses the handle, and run() has taken its transfers out. New
  // requests meet stopping_ first, so no second handle is created.
  if (multi_) {
    curl().multi_cleanup(static_cast<CURLM*>(multi_));
    multi_ = nullptr;
  }
  // Jobs the worker never picked up. start() has already counted them, so outstanding_ stays as it
  // is.
  for (auto& job : queued_)
    finished_.push_back({job->request, HttpResponse{false, 0, {}, failureText("request cancelled")}});
  queued_.clear();
}

// Body of the worker thread: take new jobs, advance all transfers, deliver the finished ones,
// sleep. Other threads touch the multi handle only through curl_multi_wakeup, which curl allows at
// any time.
void CurlHttpClient::run() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  // Keyed by easy handle because that is how curl's messages name a finished transfer.
  std::map<CURL*, std::unique_ptr<Job>> active;
  auto deliver = [this](Job& job, HttpResponse response) {
    std::lock_guard lock(mutex_);
    finished_.push_back({job.request, std::move(response)});
  };

  for (;;) {
    std::deque<std::unique_ptr<Job>> incoming;
    {
      std::lock_guard lock(mutex_);
      // Leaves before taking the queue, so waiting jobs stay there for shutdown() to cancel.
      if (stopping_) break;
      incoming.swap(queued_);
    }
    for (auto& job : incoming) {
      if (!job->prepare(options_) || curl().multi_add_handle(multi, job->easy) != CURLM_OK) {
        deliver(*job, HttpResponse{false, 0, {}, failureText("request could not be set up")});
        continue;
      }
      CURL* easy = job->easy;
      active.emplace(easy, std::move(job));
    }

    int running = 0;
    // Does what is possible now and returns without waiting. The count in `running` is not used;
    // the messages below tell what has finished.
    curl().multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl().multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      const CURLcode code = msg->data.result;  // read before the handle leaves the multi
      curl().multi_remove_handle(multi, easy);
      auto it = active.find(easy);
      if (it == active.end()) continue;
      // finish() still reads the status from the easy handle, so it must run before erase()
      // destroys the Job and the handle with it.
      deliver(*it->second, it->second->finish(code));
      active.erase(it);
    }

    // Sleeps until a socket is ready, a timer is due, or get()/shutdown() wakes us.
    if (curl().multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      // A failed multi_poll may return at once; the pause keeps the loop from spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Handles leave the multi before `active` goes out of scope and the Job destructors clean them
  // up.
  for (auto& [easy, job] : active) {
    curl().multi_remove_handle(multi, easy);
    deliver(*job, HttpResponse{false, 0, {}, failureText("request cancelled")});
  }
}

// A zero byte is refused first because curl would read only the text before it. With flags 0 curl
// adds no scheme, so an address without one fails to parse, while ftp parses but is turned down.
bool CurlHttpClient::isAllowedUrl(const std::string& url) {
  if (!curl().ok || url.find('\0') != std::string::npos) return false;
  CURLU* parsed = curl().url();
  if (!parsed) return false;
  bool allowed = false;
  if (curl().url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl().url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl().url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      const std::string s = scheme;
      allowed = (s == "http" || s == "https") && host[0] != '\0';
    }
    // Either pointer may still be null here, which curl_free accepts.
    curl().free(scheme);
    curl().free(host);
  }
  curl().url_cleanup(parsed);
  return allowed;
}

// Blanks and line breaks are not token characters, so a method cannot spill into the rest of the
// request line. Case is kept: "get" passes, but prepare() compares with "GET" and would send it as
// a custom verb without following redirects.
bool CurlHttpClient::isValidMethod(const std::string& method) {
  return !method.empty() && method.size() <= 32 && std::all_of(method.begin(), method.end(), [](char c) {
    return isTokenChar(static_cast<unsigned char>(c));
  });
}

// An empty value is valid and is sent through the "Name;" form in prepare().
bool CurlHttpClient::isValidHeader(const std::string& name, const std::string& value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(),
                                   [](char c) { return isTokenChar(static_cast<unsigned char>(c)); }))
    return false;
  // A line break in a value would start a header (or a request) of its own.
  return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Decodes each character and checks its value. E2 82 AC starts with 2, becomes 0x82 and then
// 0x20AC, which is above the three-byte minimum 0x800. C0 80 decodes to 0, below 0x80, and is
// refused. An empty text is valid.
bool CurlHttpClient::isValidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    size_t len = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // The leading bits give the length. A continuation byte in first place, such as 0x80, matches
    // none of the patterns and is refused.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Must precede the loop: a character cut off at the end would otherwise be read past the text.
    if (static_cast<size_t>(end - p) < len) return false;
    for (size_t i = 1; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length, 2 to 4 here; its first two entries only fill the places.
    if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    p += len;
  }
  return true;
}

}  // namespace platform
