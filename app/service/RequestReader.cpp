/*
 * Turns bytes that arrive in pieces into one HTTP/1.x request, and writes requests and refusals
 * out as text. feed() dispatches on state_: feedHead() gathers text up to an empty line,
 * parseHead() checks it and decides how the body is framed, and feedBody() reads a counted or a
 * chunked body. What is needed to resume lives in members, so a piece may end in the middle of a
 * line. One call handles one phase, so the caller passes the unused bytes again until the state is
 * Done or Failed.
 */
#include "RequestReader.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace service {
namespace {

// Sizes go first because std::equal reads as many characters of b as a has. The casts are needed
// because tolower is undefined for most negative values.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The characters of a method or a header name.
bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (const unsigned char c : text) {
    if (std::isalnum(c)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  }
  return true;
}

// Bytes from 0x80 up pass, so UTF-8 text is let through.
bool hasControl(std::string_view text, bool tabAllowed) {
  for (const unsigned char c : text) {
    if ((c < 0x20 && !(tabAllowed && c == '\t')) || c == 0x7F) return true;
  }
  return false;
}

// Strips only spaces and tabs, so other control bytes at the edges remain for hasControl to find.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The comma-separated items of a header value, trimmed; empty items dropped.
std::vector<std::string_view> listItems(std::string_view value) {
  // These views point into the string behind value, which has to outlive them.
  std::vector<std::string_view> out;
  for (;;) {
    const size_t comma = value.find(',');
    const std::string_view item = trim(value.substr(0, comma));
    if (!item.empty()) out.push_back(item);
    if (comma == std::string_view::npos) return out;
    value.remove_prefix(comma + 1);
  }
}

bool listHas(std::string_view value, std::string_view item) {
  for (const auto i : listItems(value)) {
    if (sameName(i, item)) return true;
  }
  return false;
}

// Headers that describe the connection or the framing of what the client sent;
// the routing layer gets a request already framed and must not see them. Ranges
// go too: the routing layer would build every part in memory, so a thousand
// overlapping parts of a large node made a response of gigabytes. Every answer
// here is one small JSON document, sent whole.
bool isDropped(std::string_view name) {
  for (const char* f : {"Content-Length", "Transfer-Encoding", "Expect", "Connection", "Keep-Alive", "TE",
                        "Trailer", "Upgrade", "Range", "If-Range"}) {
    if (sameName(name, f)) return true;
  }
  return false;
}

}  // namespace

std::string RequestHead::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (sameName(n, name)) return v;
  }
  return "";
}

// Several Connection headers are joined with commas and read as one list. "close" wins over
// "keep-alive"; with neither, HTTP/1.1 stays open and HTTP/1.0 closes.
bool RequestHead::keepAlive() const {
  std::string connection;
  for (const auto& [n, v] : headers) {
    if (sameName(n, "Connection")) connection += v + ",";
  }
  if (listHas(connection, "close")) return false;
  return version == "HTTP/1.1" || listHas(connection, "keep-alive");
}

// The false result lets parseHead refuse and leave in one statement. feed() does no more work once
// the state is Failed, so the first refusal stands.
bool RequestReader::fail(int status, std::string message) {
  state_ = State::Failed;
  refusal_.status = status;
  refusal_.message = std::move(message);
  return false;
}

size_t RequestReader::failAt(size_t used, int status, std::string message) {
  fail(status, std::move(message));
  return used;
}

// Once Done or Failed it returns 0, so a caller that loops until its bytes are gone has to look at
// state() too.
size_t RequestReader::feed(std::string_view bytes) {
  if (!bytes.empty()) started_ = true;
  switch (state_) {
    case State::Head:
      return feedHead(bytes);
    case State::Body:
      return feedBody(bytes);
    case State::Done:
    case State::Failed:
      break;
  }
  return 0;
}

size_t RequestReader::feedHead(std::string_view bytes) {
  size_t skipped = 0;
  // Empty lines before a request line are passed over, as some clients send one after a body.
  if (headText_.empty()) {
    while (skipped < bytes.size() && (bytes[skipped] == '\r' || bytes[skipped] == '\n')) ++skipped;
    bytes.remove_prefix(skipped);
  }
  const size_t before = headText_.size();
  // Keeps at most maxHead + 3 bytes, the longest head plus the longest ending: 65539 with the
  // default of 65536. Taking the minimum first keeps the unsigned subtraction from wrapping.
  const size_t room = limits_.maxHead + 3 - std::min(before, limits_.maxHead + 3);
  headText_.append(bytes.substr(0, room));

  // The head ends at its first empty line: "\n\r\n", or "\n\n" from a sloppy client.
  size_t end = std::string::npos;
  size_t endLength = 0;
  // Starts two bytes back, since an ending can be split between calls: after "...\n\r" the next
  // call brings "\n", and the scan has to see the first '\n' again.
  for (size_t i = before < 2 ? 0 : before - 2; i < headText_.size() && end == std::string::npos; ++i) {
    if (headText_[i] != '\n') continue;
    if (i + 1 < headText_.size() && headText_[i + 1] == '\n') {
      end = i;
      endLength = 2;
    } else if (i + 2 < headText_.size() && headText_[i + 1] == '\r' && headText_[i + 2] == '\n') {
      end = i;
      endLength = 3;
    }
  }
  // No ending yet, so the limits apply to what has gathered. Without a single '\n' the request
  // line itself is the long part, hence 414 rather than 431.
  if (end == std::string::npos) {
    if (headText_.find('\n') == std::string::npos && headText_.size() > limits_.maxTarget)
      fail(414, "request target too long");
    else if (headText_.size() > limits_.maxHead)
      fail(431, "request headers too large");
    return skipped + bytes.size();
  }
  // What follows the head belongs to the body: only the head's bytes are used here.
  const size_t used = skipped + end + endLength - before;
  headText_.resize(end);
  if (headText_.size() > limits_.maxHead) {
    fail(431, "request headers too large");
  } else {
    parseHead();
  }
  headText_.clear();
  headText_.shrink_to_fit();
  return used;
}

// Leaves state_ at Body or Done on success. After a refusal head_ may be partly filled.
bool RequestReader::parseHead() {
  std::vector<std::string_view> lines;
  std::string_view text = headText_;
  for (;;) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }

  // The loop above pushes at least one line, so this index is valid and size() - 1 below cannot
  // wrap.
  const std::string_view requestLine = lines[0];
  if (requestLine.size() > limits_.maxTarget) return fail(414, "request target too long");
  const size_t sp1 = requestLine.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
  // Exactly two spaces are allowed: "GET /a b HTTP/1.1" has three and is refused.
  if (sp2 == std::string_view::npos || requestLine.find(' ', sp2 + 1) != std::string_view::npos)
    return fail(400, "malformed request line");
  head_.method = requestLine.substr(0, sp1);
  head_.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  head_.version = requestLine.substr(sp2 + 1);
  if (!isToken(head_.method) || head_.target.empty() || hasControl(head_.target, false))
    return fail(400, "malformed request line");
  if (head_.version != "HTTP/1.1" && head_.version != "HTTP/1.0")
    return fail(400, "unsupported HTTP version");

  if (lines.size() - 1 > limits_.maxHeaders) return fail(431, "too many request headers");
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.size() > limits_.maxHeaderLine) return fail(431, "request header too large");
    // A line that starts with a blank continues the previous one (obsolete folding): refused.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
      return fail(400, "malformed header line");
    const std::string_view value = trim(line.substr(colon + 1));
    // wireRequest writes values out unchanged, so a line end let through here could start a new
    // header line there.
    if (hasControl(value, true)) return fail(400, "control character in a header");
    head_.headers.emplace_back(line.substr(0, colon), value);
  }

  // Framing: a length or chunks, never both, and nothing that could be read two ways.
  std::string codings;
  bool hasLength = false;
  std::string length;
  for (const auto& [name, value] : head_.headers) {
    if (sameName(name, "Transfer-Encoding")) {
      // The added comma keeps codings non-empty even for an empty value, so such a header is
      // refused below instead of being ignored.
      codings += value + ",";
    } else if (sameName(name, "Content-Length")) {
      const auto items = listItems(value);
      if (items.empty()) return fail(400, "malformed Content-Length");
      for (const auto item : items) {
        // Repeats have to match as text: "5, 5" is read as 5, while "5, 05" is refused.
        if (hasLength && item != length) return fail(400, "conflicting Content-Length");
        length = item;
        hasLength = true;
      }
    } else if (sameName(name, "Expect")) {
      expectContinue_ = sameName(value, "100-continue");
    }
  }
  if (!codings.empty()) {
    const auto items = listItems(codings);
    if (items.size() != 1 || !sameName(items[0], "chunked")) return fail(400, "unsupported transfer coding");
    if (hasLength) return fail(400, "both Content-Length and Transfer-Encoding");
    if (head_.version != "HTTP/1.1") return fail(400, "chunked body in HTTP/1.0");
    chunked_ = true;
    chunk_ = Chunk::Size;
    state_ = State::Body;
    return true;
  }
  if (hasLength) {
    if (!std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return fail(400, "malformed Content-Length");
    // Nineteen digits come to 9999999999999999999 at most, which fits in 64 bits, so stoull cannot
    // throw on a string already known to be digits.
    if (length.size() > 19) return fail(413, "request body too large");
    remaining_ = std::stoull(length);
    if (remaining_ > limits_.maxBody) return fail(413, "request body too large");
  }
  // Without a Content-Length remaining_ is still 0, so the request ends with its head.
  state_ = remaining_ > 0 ? State::Body : State::Done;
  return true;
}

bool RequestReader::takeLine(std::string_view bytes, size_t& used, std::string& line) {
  const size_t nl = bytes.find('\n', used);
  const size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
  line.append(bytes.substr(used, end - used));
  used = end;
  return nl != std::string_view::npos;
}

size_t RequestReader::feedBody(std::string_view bytes) {
  if (!chunked_) {
    const size_t take = std::min(remaining_, bytes.size());
    body_.append(bytes.substr(0, take));
    remaining_ -= take;
    if (remaining_ == 0) state_ = State::Done;
    return take;
  }

  size_t used = 0;
  while (used < bytes.size() && state_ == State::Body) {
    switch (chunk_) {
      case Chunk::Size: {
        const bool whole = takeLine(bytes, used, line_);
        // Checked before the line is whole, so a size line that never ends cannot keep growing.
        if (line_.size() > 1024) return failAt(used, 400, "malformed chunk size");
        if (!whole) break;
        // Size in hex, then optional extensions after ';', which are ignored.
        std::string_view size = line_;
        // "1A;name=x\r\n" is cut to "1A", a chunk of 26 bytes.
        size = trim(size.substr(0, size.find_first_of(";\r\n")));
        if (size.empty() || !std::all_of(size.begin(), size.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
          return failAt(used, 400, "malformed chunk size");
        while (size.size() > 1 && size.front() == '0') size.remove_prefix(1);
        // Leading zeros are gone by now, and 15 hex digits stay below 2^60, so stoull cannot
        // overflow.
        if (size.size() > 15) return failAt(used, 413, "request body too large");
        const size_t n = std::stoull(std::string(size), nullptr, 16);
        // The chunk is refused before its data is read. body_ never exceeds maxBody, so the
        // subtraction cannot wrap: with a limit of 1000 and 900 bytes held, a chunk of 101 is too
        // large.
        if (n > limits_.maxBody - body_.size()) return failAt(used, 413, "request body too large");
        line_.clear();
        remaining_ = n;
        chunk_ = n == 0 ? Chunk::Trailers : Chunk::Data;
        break;
      }
      case Chunk::Data: {
        const size_t take = std::min(remaining_, bytes.size() - used);
        body_.append(bytes.substr(used, take));
        used += take;
        remaining_ -= take;
        if (remaining_ == 0) chunk_ = Chunk::DataEnd;
        break;
      }
      case Chunk::DataEnd: {
        // Exactly a line end after the data, "\r\n" or a bare "\n".
        const char c = bytes[used++];
        line_ += c;
        if (c == '\n' && (line_ == "\n" || line_ == "\r\n")) {
          line_.clear();
          chunk_ = Chunk::Size;
        } else if (line_ != "\r") {
          return failAt(used, 400, "chunk data longer than its size");
        }
        break;
      }
      case Chunk::Trailers: {
        const size_t before = used;
        const bool whole = takeLine(bytes, used, line_);
        // Counted over all trailer lines together and before a line is whole, so many short lines
        // are bounded like one long one.
        trailerBytes_ += used - before;
        if (trailerBytes_ > limits_.maxHead) return failAt(used, 431, "request trailers too large");
        if (!whole) break;
        // Trailer fields are read past and dropped; an empty line ends the request.
        if (line_ == "\n" || line_ == "\r\n") state_ = State::Done;
        line_.clear();
        break;
      }
    }
  }
  return used;
}

const char* statusText(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

// The client's own framing headers are dropped, so the Content-Length and Connection written here
// are the only ones. A body sent in chunks of 3 and 4 bytes goes on with Content-Length: 7.
std::string wireRequest(const RequestHead& head, const std::string& body, bool keepAlive) {
  std::string out = head.method + " " + head.target + " " + head.version + "\r\n";
  for (const auto& [name, value] : head.headers) {
    if (!isDropped(name)) out += name + ": " + value + "\r\n";
  }
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  out += body;
  return out;
}

std::string wireRefusal(const Refusal& refusal) {
  // dump() escapes the message, so a quote in it cannot break the JSON.
  const std::string body = nlohmann::json{{"error", refusal.message}}.dump();
  std::string out = "HTTP/1.1 " + std::to_string(refusal.status) + " " + statusText(refusal.status) + "\r\n";
  for (const auto& [name, value] : refusal.headers) out += name + ": " + value + "\r\n";
  out += "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n";
  return out + body;
}

}  // namespace service
