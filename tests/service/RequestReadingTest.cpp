// The service's request reading and JSON reading, in-process: no socket, no thread.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/service/Json.h"
#include "app/service/RequestReader.h"
#include "app/service/Router.h"
#include "app/service/Storage.h"

namespace {

using service::RequestLimits;
using service::RequestReader;
using State = RequestReader::State;

// Feeds `bytes` in pieces of `step` bytes, as a socket might deliver them,
// stopping where the reader stops; returns how many bytes it used.
size_t feedInSteps(RequestReader& reader, const std::string& bytes, size_t step) {
  size_t at = 0;
  // feed may take less than it is offered, as at the end of the head, so the position moves by
  // what was taken and the rest is offered again. The loop ends only if each call uses some bytes
  // or changes the state to Done or Failed.
  while (at < bytes.size() && reader.state() != State::Done && reader.state() != State::Failed) {
    const size_t n = std::min(step, bytes.size() - at);
    at += reader.feed(std::string_view(bytes).substr(at, n));
  }
  return at;
}

TEST(RequestReader, ReadsTheSameRequestHoweverTheBytesArrive) {
  struct Case {
    const char* name;
    std::string request, body;
  };
  // Follows each request directly, so a reader that runs past its own request shows up as `used`
  // being too large.
  const std::string next = "GET /next.json HTTP/1.1\r\n\r\n";
  // In the chunked case the sizes 4 and 3 carry {"a" and :1}, which join to the seven bytes
  // {"a":1}; the extension and the trailer are read but leave nothing in the body.
  const std::vector<Case> cases = {
      {"declared length", "PUT /a.json HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", "hello"},
      {"chunks with extensions and trailers",
       "POST /collect HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
       "4;name=v\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\nX-Trailer: t\r\n\r\n",
       "{\"a\":1}"},
      {"bare line feeds", "PUT /a.json HTTP/1.1\nTransfer-Encoding: chunked\n\n2\n12\n0\n\n", "12"},
      {"no body", "GET /qel_ws.php HTTP/1.1\r\nHost: x\r\n\r\n", ""},
      {"a blank line before the request", "\r\nGET /qel_ws.php HTTP/1.1\r\n\r\n", ""},
  };
  for (const auto& c : cases) {
    // Pieces of 1 split every line ending and chunk size, pieces of 3 cut at shifting places, and
    // 1000 offers the whole request together with the one behind it.
    for (const size_t step : {size_t{1}, size_t{3}, size_t{1000}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(step));
      RequestReader reader{RequestLimits{}};
      // A pipelined request behind this one is left alone.
      const size_t used = feedInSteps(reader, c.request + next, step);
      ASSERT_EQ(reader.state(), State::Done) << reader.refusal().message;
      EXPECT_EQ(used, c.request.size());
      EXPECT_EQ(reader.body(), c.body);
    }
  }
}

TEST(RequestReader, StopsAtTheEndOfTheHeadSoItCanBeRefusedFirst) {
  const std::string head =
      "PUT /a.json HTTP/1.1\r\nAuthorization: Bearer t\r\nTransfer-Encoding: chunked\r\n\r\n";
  RequestReader reader{RequestLimits{}};
  // Body bytes in the same piece are left untaken, so a caller can look at the authorization and
  // refuse before accepting any of the body.
  EXPECT_EQ(reader.feed(head + "5\r\nhello\r\n"), head.size());
  EXPECT_EQ(reader.state(), State::Body);
  EXPECT_EQ(reader.head().method, "PUT");
  EXPECT_EQ(reader.head().target, "/a.json");
  // The header was sent as "Authorization": names are found whatever their case.
  EXPECT_EQ(reader.head().header("authorization"), "Bearer t");
  EXPECT_TRUE(reader.body().empty());
}

TEST(RequestReader, RefusesWhatPassesTheLimitsBeforeReadingIt) {
  // The limits are small, yet spaced so that a case can pass one without another. Four short
  // headers make a head of 48 bytes, under 100, so only their number is too large; the
  // twenty-digit length is a line of 36 characters, under 40, so it is refused as a body size.
  RequestLimits small;
  small.maxBody = 10;
  small.maxTarget = 40;
  small.maxHeaderLine = 40;
  small.maxHead = 100;
  small.maxHeaders = 3;
  const std::string put = "PUT /a.json HTTP/1.1\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::string unread;  // a tail of `bytes` the reader must not have taken
  };
  // Chunk sizes are hexadecimal and added up: 8 and 3 make 11, past the 10 allowed, so the refusal
  // comes at the second size line with abc still unread. The single chunk of size b is 11 as well.
  const std::vector<Case> cases = {
      {"chunks past the body limit", put + "Transfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n3\r\nabc\r\n",
       413, "abc\r\n"},
      {"one chunk past the body limit", put + "Transfer-Encoding: chunked\r\n\r\nb\r\n0123456789a\r\n", 413,
       "0123456789a\r\n"},
      {"a declared length past the limit", put + "Content-Length: 11\r\n\r\n0123456789a", 413, "0123456789a"},
      {"a length of twenty digits", put + "Content-Length: 99999999999999999999\r\n\r\n", 413, ""},
      {"a request line past the target limit", "GET /" + std::string(60, 'a'), 414, ""},
      {"a header line past its limit", put + "X: " + std::string(50, 'a') + "\r\n\r\n", 431, ""},
      {"too many headers", put + "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n", 431, ""},
      {"a head that never ends", put + std::string(200, 'h'), 431, ""},
      {"a negative length", put + "Content-Length: -1\r\n\r\n", 400, ""},
      {"a control byte in a header", put + "X: a\x01z\r\n\r\n", 400, ""},
      {"chunks in HTTP/1.0", "PUT /a.json HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 400, ""},
      {"two codings", put + "Transfer-Encoding: gzip, chunked\r\n\r\n", 400, ""},
      {"a method that is not a token", "P(T /a.json HTTP/1.1\r\n\r\n", 400, ""},
      {"HTTP/2 on a text connection", "GET / HTTP/2.0\r\n\r\n", 400, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RequestReader reader{small};
    // Pieces of 1000 offer each case whole, so an unread tail means the reader stopped by itself
    // and not for want of bytes.
    const size_t used = feedInSteps(reader, c.bytes, 1000);
    ASSERT_EQ(reader.state(), State::Failed);
    EXPECT_EQ(reader.refusal().status, c.status) << reader.refusal().message;
    // An upper bound, because a reader may refuse earlier than the tail begins; where `unread` is
    // empty it asks nothing more.
    EXPECT_LE(used, c.bytes.size() - c.unread.size());
    EXPECT_LE(reader.body().size(), small.maxBody);
  }
}

TEST(RequestReader, KeepAliveFollowsTheVersionAndConnectionHeader) {
  struct Case {
    std::string version, connection;
    bool keepAlive;
  };
  // HTTP/1.1 stays open unless told to close, HTTP/1.0 closes unless told to stay. "Close" and
  // "TE, close" show that the option is matched without regard to case and as one item of a list.
  const std::vector<Case> cases = {{"HTTP/1.1", "", true},
                                   {"HTTP/1.1", "Close", false},
                                   {"HTTP/1.1", "TE, close", false},
                                   {"HTTP/1.0", "", false},
                                   {"HTTP/1.0", "keep-alive", true}};
  for (const auto& c : cases) {
    service::RequestHead head{"GET", "/", c.version, {}};
    // An empty `connection` stands for no header at all, not for a header with an empty value.
    if (!c.connection.empty()) head.headers.emplace_back("Connection", c.connection);
    EXPECT_EQ(head.keepAlive(), c.keepAlive) << c.version << " " << c.connection;
  }
}

TEST(ParseJson, RefusesDepthPastTheLimitAndCountsOnlyRealBrackets) {
  // nest(3) gives [[[]]], exactly three levels deep.
  const auto nest = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    const char* name;
    std::string text;
    size_t maxDepth;
    bool ok;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"at the limit", nest(service::kMaxJsonDepth), service::kMaxJsonDepth, true, ""},
      {"one past the limit", nest(service::kMaxJsonDepth + 1), service::kMaxJsonDepth, false,
       "nested deeper"},
      {"a bare value at depth 0", "\"v\"", 0, true, ""},
      {"an object at depth 0", "{}", 0, false, "nested deeper"},
      {"brackets inside strings", R"({"a":"[[[[{{{{","b":["]]]]"]})", 2, true, ""},
      {"escaped quotes do not end a string", R"(["\"[[[[\\", [1]])", 2, true, ""},
      {"unclosed and deep", std::string(100000, '['), service::kMaxJsonDepth, false, "nested deeper"},
      {"not JSON", "{\"a\":", service::kMaxJsonDepth, false, "not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto value = service::parseJson(c.text, error, c.maxDepth);
    EXPECT_EQ(value.has_value(), c.ok) << error;
    if (!c.ok) {
      // Matched as a part of the message, so the wording around it may change.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST(RouterHandle, AnswersRequestsWithoutASocket) {
  service::Config config;
  config.token = "tok";
  // A fresh SQLite database in memory, so the tree read back below holds only what this test
  // writes.
  const auto storage = service::openStorage(":memory:");
  service::Metrics metrics;
  service::Router server(config, *storage, metrics);
  const service::Headers auth = {{"Authorization", "Bearer tok"}};

  EXPECT_EQ(server.handle("PUT", "/users/A.json", {}, "1").status, 401);
  const auto put = server.handle("PUT", "/users/A.json", auth, R"({"stage":3})");
  EXPECT_EQ(put.status, 200);
  // Compared as parsed JSON, so spacing does not matter here; the next check compares the exact
  // text and so pins the compact form. It also reads the value through its parent, where the
  // child's name A becomes a key.
  EXPECT_EQ(nlohmann::json::parse(put.body), (nlohmann::json{{"stage", 3}}));
  EXPECT_EQ(server.handle("GET", "/users.json", auth, "").body, R"({"A":{"stage":3}})");
  // The body is a single line nested 1000 deep. The answer is a 400 that names the line, so a
  // sender of many events can tell which one was refused.
  const auto deep = server.handle("POST", "/collect", auth, std::string(1000, '[') + std::string(1000, ']'));
  EXPECT_EQ(deep.status, 400);
  EXPECT_NE(deep.body.find("line 1 is nested deeper"), std::string::npos) << deep.body;
  EXPECT_EQ(server.handle("GET", "/nowhere", auth, "").status, 404);
}

}  // namespace
