#pragma once
// Reads one HTTP/1.x request from bytes as they arrive, with every size
// bounded while it is read: the head, the number of headers, the body, chunked
// or not. It stops after the head, so a request can be refused before one
// byte of its body is taken.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

struct RequestLimits {
  size_t maxBody = 1 << 20;
  size_t maxTarget = 8192;      // the request line, as the routing layer allows
  size_t maxHeaderLine = 8192;  // one header line
  size_t maxHead = 64 * 1024;   // request line and headers together; the trailers again
  size_t maxHeaders = 100;
};

struct RequestHead {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent

  // The first value of a header, its name compared without case; "" when absent.
  std::string header(std::string_view name) const;
  // Whether the client keeps the connection open after the reply.
  bool keepAlive() const;
};

// A request answered without being handled.
struct Refusal {
  int status = 400;
  std::string message;
  std::vector<std::pair<std::string, std::string>> headers;
};

class RequestReader {
 public:
  enum class State {
    Head,    // reading the request line and headers
    Body,    // the head is in; reading the body
    Done,    // one whole request is in
    Failed,  // the request is refused; see refusal()
  };

  explicit RequestReader(const RequestLimits& limits) : limits_(limits) {}

  // Takes bytes in arrival order; returns how many it used. It stops at the
  // end of the head (so the head can be screened first) and at the end of the
  // request (the rest belongs to the next one).
  size_t feed(std::string_view bytes);

  State state() const { return state_; }
  const RequestHead& head() const { return head_; }
  const std::string& body() const { return body_; }
  std::string takeBody() { return std::move(body_); }
  const Refusal& refusal() const { return refusal_; }
  // True once any byte of the request has arrived.
  bool started() const { return started_; }
  // The client waits for "100 Continue" before it sends the body.
  bool expectsContinue() const { return expectContinue_ && state_ == State::Body; }

 private:
  enum class Chunk { Size, Data, DataEnd, Trailers };

  size_t feedHead(std::string_view bytes);
  size_t feedBody(std::string_view bytes);
  bool parseHead();
  bool fail(int status, std::string message);
  size_t failAt(size_t used, int status, std::string message);
  // Appends to `line` up to and including '\n'; true once the line is whole.
  bool takeLine(std::string_view bytes, size_t& used, std::string& line);

  RequestLimits limits_;
  State state_ = State::Head;
  bool started_ = false;
  std::string headText_;
  RequestHead head_;
  std::string body_;
  Refusal refusal_;
  bool chunked_ = false;
  bool expectContinue_ = false;
  size_t remaining_ = 0;  // bytes of the body (or of the current chunk) still to come
  Chunk chunk_ = Chunk::Size;
  std::string line_;  // a chunk-size or trailer line being read
  size_t trailerBytes_ = 0;
};

// The request as the routing layer takes it: framing already done, so the
// body goes with a plain Content-Length and no Expect or Transfer-Encoding.
std::string wireRequest(const RequestHead& head, const std::string& body, bool keepAlive);

// A whole response for a refusal, JSON body {"error": message}; it closes the connection.
std::string wireRefusal(const Refusal& refusal);

const char* statusText(int status);

}  // namespace service
