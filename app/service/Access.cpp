/*
 * Decides who may do what in two steps: screen() judges a request from its head alone, without the
 * database, and identify() then turns the credential into a caller. An install token is stored and
 * looked up by its SHA-256 hash, so its text leaves signUp() once. A credential starts unbound,
 * own() ties it to a free player on first use, and later calls compare against that player. Bound
 * pairs are cached in bound_ under cacheLock_; the sign-up counts in signUps_ have a lock of their
 * own.
 */
#include "Access.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <cctype>

#include "Clock.h"
#include "WebFiles.h"

namespace service {
namespace {

constexpr const char* kTokenPrefix = "vi1_";
// Two digits a byte, so signUp() draws 32 bytes. looksLikeInstallToken() checks the same count,
// and changing it would refuse tokens already handed out.
constexpr size_t kTokenHexDigits = 64;

std::string hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

// Tokens are 256 random bits, so a plain hash is enough to keep them out of the database.
std::string sha256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw DatabaseError("cannot hash a credential");
  return hex(digest, length);
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Compares every byte whatever the first difference, so timing tells nothing.
bool sameSecret(const std::string& given, const std::string& expected) {
  // An unset operator token matches nothing, and the modulo below would otherwise divide by zero.
  if (expected.empty()) return false;
  // A length difference is recorded up front, since wrapping round the expected text would let
  // "abab" match "ab".
  unsigned char diff = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) diff |= given[i] ^ expected[i % expected.size()];
  return diff == 0;
}

// The token of "Authorization: Bearer <token>", or nothing.
std::optional<std::string> bearer(const std::string& header) {
  const std::string scheme = "bearer ";
  // The scheme matches in any letter case and needs something after it: "BEARER x" gives "x",
  // "Bearer " gives nothing.
  if (header.size() <= scheme.size() || lower(header.substr(0, scheme.size())) != scheme) return std::nullopt;
  return header.substr(scheme.size());
}

// "host:port", "[v6]:port" or a bare name: the name, lower case.
std::string hostName(const std::string& value) {
  if (!value.empty() && value[0] == '[') {
    const size_t close = value.find(']');
    // For "[::1]:8787" close is 4, so three characters from index 1 give "::1"; with no closing
    // bracket the rest is taken.
    return lower(value.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  }
  return lower(value.substr(0, value.find(':')));
}

// An Origin ("scheme://host[:port]") reduced to its host name; "" when it has none ("null").
std::string originHost(const std::string& origin) {
  const size_t scheme = origin.find("://");
  // "null" ends here as "", which hostAllowed() refuses once hosts_ lists names.
  if (scheme == std::string::npos) return "";
  return hostName(origin.substr(scheme + 3));
}

// Any method besides these three counts as a write, so an unfamiliar one meets the stricter
// checks.
bool isWrite(const std::string& method) { return method != "GET" && method != "HEAD" && method != "OPTIONS"; }

// Paths anyone may read or post to.
bool isPublic(const Config& config, const RequestHead& head) {
  const std::string path = head.target.substr(0, head.target.find('?'));
  // For POST only sign-up is open, since a new install has no credential yet.
  if (head.method == "POST") return path == "/signup";
  if (!config.webDir.empty() && path.starts_with(kWebPrefix)) return true;  // the browser build's page
  return path == "/qel_ws.php" || path == config.geoPath || path == "/healthz" || path == "/readyz";
}

}  // namespace

Refusal unauthorized() {
  return Refusal{401, "a valid bearer token is required", {{"WWW-Authenticate", "Bearer"}}};
}

Refusal forbidden(const std::string& why) { return Refusal{403, why, {}}; }

bool looksLikeInstallToken(const std::string& token) {
  const std::string prefix = kTokenPrefix;
  // The length must be exact, 4 characters of prefix and 64 digits, 68 in all.
  if (token.size() != prefix.size() + kTokenHexDigits || token.compare(0, prefix.size(), prefix) != 0)
    return false;
  return std::all_of(token.begin() + static_cast<long>(prefix.size()), token.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Each size test guards the index read after it and leaves shared nodes without an owner:
// online/2024-03-07/14 gives nothing, online/2024-03-07/14/p1 gives "p1".
std::optional<std::string> ownerOf(const std::vector<std::string>& path) {
  if (path.size() >= 2 && path[0] == "users") return path[1];
  if (path.size() >= 4 && path[0] == "online") return path[3];
  if (path.size() >= 3 && path[0] == "userByLevel") return path[2];
  return std::nullopt;
}

bool isLoopback(const std::string& host) {
  const std::string name = lower(host);
  if (name == "localhost" || name == "::1") return true;
  in_addr v4{};
  return inet_pton(AF_INET, name.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// Fills hosts_ once, in the lower case hostAllowed() compares in. Configured names replace the
// defaults rather than add to them. Config and Storage are held by reference and must outlive this
// object.
Access::Access(const Config& config, Storage& storage) : config_(config), storage_(storage) {
  for (const auto& h : config.hosts) hosts_.push_back(lower(h));
  if (hosts_.empty() && isLoopback(config.host)) hosts_ = {"localhost", "127.0.0.1", "::1"};
  // A specific address is a name the service is reached by; a wildcard one says nothing.
  if (!config.hosts.empty() || isLoopback(config.host)) return;
  if (config.host != "0.0.0.0" && config.host != "::" && !config.host.empty())
    hosts_.push_back(lower(config.host));
  if (config.host == "0.0.0.0" || config.host == "::") hosts_.clear();
}

bool Access::hostAllowed(const std::string& name) const {
  return hosts_.empty() || std::find(hosts_.begin(), hosts_.end(), lower(name)) != hosts_.end();
}

// The host and origin checks come before isPublic(), so they hold for open paths and sign-up too.
// An install token is judged here by its form only; whether it exists is left to identify().
std::optional<Refusal> Access::screen(const RequestHead& head) const {
  // A page elsewhere that reaches this address under its own name (DNS rebinding) names itself here.
  const std::string host = head.header("Host");
  if (!host.empty() && !hostAllowed(hostName(host)))
    return Refusal{421, "this service does not answer for that host name", {}};
  if (isWrite(head.method)) {
    // Browsers name the page that sent a request; one from another site may not write.
    const std::string origin = head.header("Origin");
    if (!origin.empty() && !hostAllowed(originHost(origin)))
      return forbidden("cross-origin writes are refused");
    if (lower(head.header("Sec-Fetch-Site")) == "cross-site")
      return forbidden("cross-site writes are refused");
  }
  if (isPublic(config_, head)) return std::nullopt;
  const std::string authorization = head.header("Authorization");
  if (authorization.empty()) {
    if (config_.token.empty()) return std::nullopt;  // no operator token: see identify()
    return unauthorized();
  }
  const auto token = bearer(authorization);
  if (!token) return unauthorized();
  // Tried before the form check, as the operator's token need not look like an install's.
  if (!config_.token.empty() && sameSecret(*token, config_.token)) return std::nullopt;
  if (!looksLikeInstallToken(*token)) return unauthorized();
  return std::nullopt;
}

// Gives a caller of kind Anyone when no credential came and an operator token is configured, and
// nothing when the credential is malformed or unknown.
std::optional<Caller> Access::identify(const RequestHead& head) {
  Caller caller;
  const std::string authorization = head.header("Authorization");
  if (authorization.empty()) {
    if (config_.token.empty()) caller.kind = Caller::Kind::Operator;
    return caller;
  }
  const auto token = bearer(authorization);
  if (!token) return std::nullopt;
  if (!config_.token.empty() && sameSecret(*token, config_.token)) {
    caller.kind = Caller::Kind::Operator;
    return caller;
  }
  if (!looksLikeInstallToken(*token)) return std::nullopt;
  caller.credential = sha256(*token);
  {
    // The lock covers only the lookup, so the database read below holds up no other request's
    // cache access.
    std::lock_guard guard(cacheLock_);
    if (auto it = bound_.find(caller.credential); it != bound_.end()) {
      caller.kind = Caller::Kind::Install;
      caller.player = it->second;
      return caller;
    }
  }
  bool known = false;
  storage_.read([&](Sql& sql) {
    const auto rows = sql.query("SELECT player FROM installs WHERE credential = $1", {caller.credential});
    known = !rows.empty();
    // A NULL player leaves caller.player empty: a known install that is not bound yet.
    if (known) caller.player = rows[0][0];
  });
  if (!known) return std::nullopt;
  caller.kind = Caller::Kind::Install;
  // Only bound installs are cached, since an unbound one may still gain a player or be removed.
  // Once the cache is full, further ones are read from the database each time.
  if (caller.player) {
    std::lock_guard guard(cacheLock_);
    if (bound_.size() < kCacheMax) bound_.emplace(caller.credential, *caller.player);
  }
  return caller;
}

std::string Access::signUp() {
  unsigned char bytes[kTokenHexDigits / 2];
  size_t have = 0;
  while (have < sizeof bytes) {
    // getrandom() may fill less than asked, so the loop asks again for what is left.
    const ssize_t n = getrandom(bytes + have, sizeof bytes - have, 0);
    if (n <= 0) throw DatabaseError("no randomness for a credential");
    have += static_cast<size_t>(n);
  }
  std::string token = kTokenPrefix + hex(bytes, sizeof bytes);
  const std::string credential = sha256(token);
  // Stored before the token is returned, so a failed write hands out no token. The NULL player
  // marks the credential as unbound.
  storage_.write([&](Sql& sql) {
    sql.run("INSERT INTO installs (credential, player, created) VALUES ($1, NULL, $2)",
            {credential, utcText(std::time(nullptr))});
  });
  return token;
}

namespace {

// The part of a client address that one client may be expected to hold: all of an IPv4 one,
// the first 64 bits of an IPv6 one.
std::string clientOf(const std::string& address) {
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
  // Clearing the last 8 of 16 bytes gives neighbours one key: 2001:db8:1:2:3:4:5:6 becomes
  // "2001:db8:1:2::/64".
  std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text) + "/64";
}

}  // namespace

// Counts in fixed windows: a client's minute starts with its first sign-up and restarts at the
// first one after it ends. Only admitted sign-ups are counted, so refused retries do not lengthen
// the wait.
std::optional<Refusal> Access::admitSignUp(const std::string& address) {
  if (config_.signupsPerMinute == 0) return std::nullopt;
  using std::chrono::steady_clock;
  constexpr auto kWindow = std::chrono::minutes(1);
  const auto now = steady_clock::now();
  const auto tooMany = [](long long seconds) {
    return Refusal{429,
                   "too many sign-ups from this address; try again later",
                   {{"Retry-After", std::to_string(std::max(1LL, seconds))}}};
  };
  std::lock_guard guard(signUpLock_);
  const std::string client = clientOf(address);
  auto it = signUps_.find(client);
  if (it == signUps_.end()) {
    // Expired entries are swept only when the map is full, as a sweep visits every entry under the
    // lock.
    if (signUps_.size() >= kAddressesMax)
      std::erase_if(signUps_, [&](const auto& entry) { return now - entry.second.since >= kWindow; });
    // Still full: more addresses than anyone signs up from in a minute, so they wait.
    if (signUps_.size() >= kAddressesMax) return tooMany(60);
    it = signUps_.emplace(client, SignUps{now, 0}).first;
  }
  SignUps& seen = it->second;
  if (now - seen.since >= kWindow) seen = SignUps{now, 0};
  if (seen.count >= config_.signupsPerMinute) {
    // Rounded up so the client does not return early: 20.4 seconds into the window 39.6 remain,
    // and Retry-After says 40.
    const auto left = std::chrono::ceil<std::chrono::seconds>(seen.since + kWindow - now);
    return tooMany(left.count());
  }
  ++seen.count;
  return std::nullopt;
}

long long removeUnboundInstalls(Storage& storage, size_t days, std::time_t now) {
  if (days == 0) return 0;
  // The fixed-width UTC form sorts as text in time order, so SQL can compare strings: 30 days
  // before 2024-03-31T00:00:00Z is 2024-03-01T00:00:00Z.
  const std::string cutoff = utcText(now - static_cast<std::time_t>(days) * 86400);
  long long removed = 0;
  storage.write([&](Sql& sql) {
    // The count has to come before the delete, which would leave nothing to count.
    const auto rows =
        sql.query("SELECT COUNT(*) FROM installs WHERE player IS NULL AND created < $1", {cutoff});
    removed = rows.empty() || !rows[0][0] ? 0 : std::stoll(*rows[0][0]);
    sql.run("DELETE FROM installs WHERE player IS NULL AND created < $1", {cutoff});
  });
  return removed;
}

// Empty both for an unknown credential and for one not bound yet.
std::optional<std::string> Access::boundPlayer(const std::string& credential) {
  std::optional<std::string> player;
  storage_.read([&](Sql& sql) {
    const auto rows = sql.query("SELECT player FROM installs WHERE credential = $1", {credential});
    if (!rows.empty()) player = rows[0][0];
  });
  return player;
}

bool Access::mayPostAs(const Caller& caller, const std::string& player) {
  if (caller.kind == Caller::Kind::Operator) return true;
  if (caller.kind != Caller::Kind::Install) return false;
  if (caller.player) return *caller.player == player;
  bool taken = false;
  storage_.read(
      [&](Sql& sql) { taken = !sql.query("SELECT 1 FROM installs WHERE player = $1", {player}).empty(); });
  return !taken;
}

bool Access::own(Caller& caller, const std::string& player) {
  if (caller.kind == Caller::Kind::Operator) return true;
  if (caller.kind != Caller::Kind::Install) return false;
  if (caller.player) return *caller.player == player;
  // First use: the player becomes this install's unless another install has it already.
  try {
    storage_.write([&](Sql& sql) {
      if (!sql.query("SELECT 1 FROM installs WHERE player = $1", {player}).empty()) return;
      // The IS NULL condition keeps an existing binding from being replaced.
      sql.run("UPDATE installs SET player = $2 WHERE credential = $1 AND player IS NULL",
              {caller.credential, player});
    });
  } catch (const DatabaseError&) {
    // Another install claimed it at the same moment (the player is unique): read what stands.
  }
  // The answer rests on what the table now holds, not on whether the update ran: if a parallel
  // request bound this credential to another player, the comparison below gives false.
  caller.player = boundPlayer(caller.credential);
  if (caller.player) {
    std::lock_guard guard(cacheLock_);
    if (bound_.size() < kCacheMax) bound_.emplace(caller.credential, *caller.player);
  }
  return caller.player && *caller.player == player;
}

}  // namespace service
