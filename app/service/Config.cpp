/*
 * Builds the service's settings from a JSON file, an environment token and command-line flags,
 * each later source overriding the one before. parseCommandLine() first collects the flags, then
 * applies the file, the token and the flags in that order, and last checks the geolocation path.
 * Whole-number settings share one table, kCounts, for both their flag and their file key. A
 * failure puts a message in error and may leave the config partly changed, so it is not to be used
 * then.
 */
#include "Config.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "Json.h"

namespace service {
namespace {

using nlohmann::json;

// The closing nullptr ends the loops that walk this list, so it has to stay last.
constexpr const char* kLocationMembers[] = {"country", "countryCode", "city", "regionName",
                                            "region",  "lat",         "lon",  nullptr};

// The flags parseCommandLine() accepts. A new one also needs a row in kCounts or a branch in
// applyFlag(), which returns true without doing anything for a flag it does not know. --config is
// the exception, as parseCommandLine() handles it itself.
const std::set<std::string> kValueFlags = {"--host",
                                           "--port",
                                           "--db",
                                           "--dashboard-db",
                                           "--config",
                                           "--geo-path",
                                           "--min-version",
                                           "--game-link",
                                           "--server-datetime",
                                           "--token-file",
                                           "--max-body",
                                           "--workers",
                                           "--pool-size",
                                           "--statement-timeout",
                                           "--request-timeout",
                                           "--write-timeout",
                                           "--drain-timeout",
                                           "--max-connections",
                                           "--max-per-address",
                                           "--allow-host",
                                           "--keep-days",
                                           "--signups-per-minute",
                                           "--unbound-days",
                                           "--web"};

// Whole-number settings: flag, config key, where it goes, the smallest allowed.
struct CountSetting {
  const char* flag;
  const char* key;
  // Exactly one of size and millis is set in a row: setCount() writes through size when it is not
  // null and otherwise uses millis unchecked.
  size_t Config::*size;
  long long Config::*millis;
  long long least;
};
// One row gives a setting its flag and its file key with the same limits, so --workers 0 and
// "workers": 0 are both refused by the least value of 1.
constexpr CountSetting kCounts[] = {
    {"--workers", "workers", &Config::workers, nullptr, 1},
    {"--pool-size", "poolSize", &Config::poolSize, nullptr, 1},
    {"--statement-timeout", "statementTimeoutMs", nullptr, &Config::statementTimeoutMs, 0},
    {"--request-timeout", "requestTimeoutMs", nullptr, &Config::requestTimeoutMs, 100},
    {"--write-timeout", "writeTimeoutMs", nullptr, &Config::writeTimeoutMs, 100},
    {"--drain-timeout", "drainMs", nullptr, &Config::drainMs, 0},
    {"--max-connections", "maxConnections", &Config::maxConnections, nullptr, 1},
    {"--max-per-address", "maxPerAddress", &Config::maxPerAddress, nullptr, 1},
    {"--signups-per-minute", "signupsPerMinute", &Config::signupsPerMinute, nullptr, 0},
    {"--unbound-days", "unboundDays", &Config::unboundDays, nullptr, 0},
};

// Null means the key is no count setting, and applyFile() then goes on to its remaining branches.
// The pointer is into the static table, so it stays valid.
const CountSetting* countSetting(const std::string& key) {
  for (const auto& c : kCounts) {
    if (key == c.key) return &c;
  }
  return nullptr;
}

// The name is used for the message only: the flag itself, or the file and key. Both sources pass
// their value as text, so one check serves both.
bool setCount(const CountSetting& setting, const std::string& text, const std::string& name, Config& config,
              std::string& error) {
  long long value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars() stops at the first character it cannot use, so "12a" parses as 12 with the
  // pointer short of the end and is refused here. A number too large for long long is reported
  // through ec.
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || value < setting.least ||
      value > 100000000) {
    error = name + " must be a whole number from " + std::to_string(setting.least) + " to 100000000";
    return false;
  }
  if (setting.size)
    config.*setting.size = static_cast<size_t>(value);
  else
    config.*setting.millis = value;
  return true;
}

// Succeeds only when the whole text is a number. On failure out may already be changed: "12x"
// stores 12 and returns false. For an unsigned type a minus sign is refused, since from_chars()
// takes it for signed types only.
template <typename T>
bool parseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// An empty file is a success with empty text. The callers reject it themselves, as invalid JSON or
// as an empty token.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return !in.bad();
}

bool setPort(const std::string& text, Config& config, std::string& error) {
  int port = 0;
  // Parsed into a local first, so a refused port leaves the config as it was. 0 is allowed and
  // asks for any free port.
  if (!parseNumber(text, port) || port < 0 || port > 65535) {
    error = "port must be a number from 0 to 65535, not \"" + text + "\"";
    return false;
  }
  config.port = port;
  return true;
}

std::string locationText(const json& value) {
  // Coordinates may be written as numbers; the game reads every member as text.
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// Settings are applied as they are met, so an error further on leaves the earlier ones in place. A
// key that no branch knows is an error, which makes a misspelt setting show up at start.
bool applyFile(const std::string& path, Config& config, std::string& error) {
  std::string text;
  if (!readFile(path, text)) {
    error = "cannot read config file " + path;
    return false;
  }
  std::string why;
  const auto parsed = parseJson(text, why);
  if (!parsed || !parsed->is_object()) {
    error = "config file " + path + " is " + (parsed ? "not a JSON object" : why);
    return false;
  }
  const json& file = *parsed;
  // Returns false so that a branch can set the message and leave in one statement.
  auto wrong = [&](const std::string& key, const char* kind) {
    error = "config file " + path + ": \"" + key + "\" must be " + kind;
    return false;
  };
  for (const auto& [key, value] : file.items()) {
    if (key == "host" || key == "db" || key == "dashboardDb" || key == "geoPath" || key == "gameLink" ||
        key == "serverDatetime" || key == "token") {
      if (!value.is_string()) return wrong(key, "a string");
      const std::string s = value.get<std::string>();
      if (key == "host")
        config.host = s;
      else if (key == "db")
        config.db = s;
      else if (key == "dashboardDb")
        config.dashboardDb = s;
      else if (key == "geoPath")
        config.geoPath = s;
      else if (key == "gameLink")
        config.gameLink = s;
      else if (key == "serverDatetime")
        config.serverDatetime = s;
      else
        config.token = s;
    } else if (key == "port") {
      if (!value.is_number_integer()) return wrong(key, "an integer");
      // The number goes back to text to share the range check with --port: 70000 becomes "70000"
      // and is refused there.
      if (!setPort(value.dump(), config, error)) return false;
    } else if (key == "minVersion") {
      if (!value.is_number_integer()) return wrong(key, "an integer");
      config.minVersion = value.get<long long>();
    } else if (key == "maxBodyBytes") {
      // The unsigned test turns away negative numbers and fractions before the conversion; 0 is
      // refused separately.
      if (!value.is_number_unsigned() || value.get<unsigned long long>() == 0)
        return wrong(key, "a positive integer");
      config.maxBodyBytes = value.get<size_t>();
    } else if (key == "hosts") {
      if (!value.is_array()) return wrong(key, "a list of host names");
      for (const auto& h : value) {
        if (!h.is_string() || h.get<std::string>().empty()) return wrong(key, "a list of host names");
        // Names are added to the list, so those given with --allow-host join the file's rather
        // than replace them.
        config.hosts.push_back(h.get<std::string>());
      }
    } else if (const CountSetting* count = countSetting(key)) {
      if (!value.is_number_integer()) return wrong(key, "a whole number");
      if (!setCount(*count, value.dump(), "config file " + path + ": \"" + key + "\"", config, error))
        return false;
    } else if (key == "keepDays") {
      // The limit is checked on the wide type, so the conversion to int below cannot overflow.
      if (!value.is_number_unsigned() || value.get<unsigned long long>() > 100000)
        return wrong(key, "a number of days from 0 to 100000");
      config.keepDays = value.get<int>();
    } else if (key == "location") {
      // Members left out keep the empty text parseCommandLine() gave them, so a file may name just
      // a few.
      if (!value.is_object()) return wrong(key, "an object");
      for (const auto& [member, field] : value.items()) {
        bool known = false;
        for (const char* const* m = kLocationMembers; *m; ++m) known = known || member == *m;
        // Names outside the list are refused here, which keeps config.location to the members that
        // locationMembers() hands out.
        if (!known) return wrong("location." + member, "one of the geolocation members");
        if (!field.is_string() && !field.is_number())
          return wrong("location." + member, "a string or a number");
        config.location[member] = locationText(field);
      }
    } else {
      error = "config file " + path + ": unknown setting \"" + key + "\"";
      return false;
    }
  }
  return true;
}

// The table of counts is tried first; the chain below holds the flags that need handling of their
// own. The value has already been split from the flag by parseCommandLine().
bool applyFlag(const std::string& flag, const std::string& value, Config& config, std::string& error) {
  for (const auto& c : kCounts) {
    if (flag == c.flag) return setCount(c, value, flag, config, error);
  }
  if (flag == "--host") {
    config.host = value;
  } else if (flag == "--port") {
    return setPort(value, config, error);
  } else if (flag == "--db") {
    config.db = value;
  } else if (flag == "--dashboard-db") {
    config.dashboardDb = value;
  } else if (flag == "--geo-path") {
    config.geoPath = value;
  } else if (flag == "--min-version") {
    if (!parseNumber(value, config.minVersion)) {
      error = "--min-version must be an integer";
      return false;
    }
  } else if (flag == "--game-link") {
    config.gameLink = value;
  } else if (flag == "--server-datetime") {
    config.serverDatetime = value;
  } else if (flag == "--max-body") {
    // Parses straight into the config, so a refused value may already be stored there; the error
    // ends the parse.
    if (!parseNumber(value, config.maxBodyBytes) || config.maxBodyBytes == 0) {
      error = "--max-body must be a positive number of bytes";
      return false;
    }
  } else if (flag == "--allow-host") {
    // An empty name can arrive as "--allow-host=", which parseCommandLine() passes on as a flag
    // with an empty value.
    if (value.empty()) {
      error = "--allow-host needs a host name";
      return false;
    }
    config.hosts.push_back(value);
  } else if (flag == "--keep-days") {
    if (!parseNumber(value, config.keepDays) || config.keepDays < 0 || config.keepDays > 100000) {
      error = "--keep-days must be a number of days from 0 to 100000";
      return false;
    }
  } else if (flag == "--web") {
    // The directory can be set by this flag alone, as applyFile() has no key for it. Once it is
    // set, isPublic() in Access.cpp opens the page's paths to callers without a credential.
    config.webDir = value;
  } else if (flag == "--token-file") {
    // Only whitespace at the end is dropped, such as the newline an editor leaves; any at the
    // start stays part of the token.
    std::string token;
    if (!readFile(value, token)) {
      error = "cannot read token file " + value;
      return false;
    }
    while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.pop_back();
    // Also reached by a file of nothing but whitespace. An empty token must not pass, because
    // Access reads it as no operator token and takes callers without a credential for the
    // operator.
    if (token.empty()) {
      error = "token file " + value + " is empty";
      return false;
    }
    config.token = token;
  }
  return true;
}

}  // namespace

// The list has no count; callers walk it until they meet the null pointer.
const char* const* locationMembers() { return kLocationMembers; }

// Help returns at once, before any setting is applied, though an error in an earlier argument is
// reported first.
ParseResult parseCommandLine(int argc, const char* const* argv, const char* envToken, Config& config,
                             std::string& error) {
  // Held back until the file is read, so position does not matter: with "--port 9000 --config
  // f.json" the port is 9000 whatever the file says.
  std::vector<std::pair<std::string, std::string>> flags;
  std::string configFile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return ParseResult::Help;
    std::string value;
    const size_t eq = arg.find('=');
    // Only the first '=' splits, so a value may hold more of them: "--game-link=/a?b=c" gives the
    // value "/a?b=c". An argument without the two dashes is not split.
    bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inlineValue) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // Checked before a value is looked for, so an unknown last argument is reported as unknown and
    // not as lacking a value.
    if (!kValueFlags.count(arg)) {
      error = "unknown argument \"" + arg + "\" (see --help)";
      return ParseResult::Error;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return ParseResult::Error;
      }
      // Moves i past the value, which the loop would otherwise read as the next flag.
      value = argv[++i];
    }
    // A repeated --config keeps the last file only. Other flags are all kept in order, so a later
    // one overwrites an earlier one, while --allow-host adds up.
    if (arg == "--config")
      configFile = value;
    else
      flags.emplace_back(arg, value);
  }

  // Presets every member to empty text, so the location record has all its keys even when no file
  // sets them. This has to come before applyFile(), or it would wipe the file's values.
  for (const char* const* m = kLocationMembers; *m; ++m) config.location[*m] = "";
  if (!configFile.empty() && !applyFile(configFile, config, error)) return ParseResult::Error;
  // An environment variable that is set but empty counts as absent and leaves the file's token.
  // --token-file is applied after this and so wins over both.
  if (envToken && *envToken) config.token = envToken;
  for (const auto& [flag, value] : flags) {
    if (!applyFlag(flag, value, config, error)) return ParseResult::Error;
  }

  // Checked after all the sources, since the file and --geo-path can both set it. isPublic() in
  // Access.cpp opens this path to anyone, so a value such as /dashboard or a tree node's .json
  // path would lift the need for a credential there.
  if (config.geoPath.empty() || config.geoPath[0] != '/' || config.geoPath == "/qel_ws.php" ||
      config.geoPath == "/collect" || config.geoPath == "/signup" || config.geoPath == "/healthz" ||
      config.geoPath == "/readyz" || config.geoPath == "/metrics" || config.geoPath == "/dashboard" ||
      config.geoPath.ends_with(".json")) {
    error = "the geolocation path must start with '/' and be none of the service's own paths";
    return ParseResult::Error;
  }
  return ParseResult::Run;
}

// The names, defaults and units are plain text that nothing ties to the tables above, so a changed
// flag or limit has to be changed here as well.
std::string usage() {
  return R"(usage: vantry-service [options]

The maker's companion web service: server time and version lookup, geolocation,
tree database and analytics collector, for local runs and tests.

  --host ADDRESS          address to bind (default 127.0.0.1)
  --port N                port to bind; 0 picks a free one (default 8787)
  --config FILE           JSON settings: host, port, db, geoPath, minVersion,
                          gameLink, serverDatetime, location {country,
                          countryCode, city, regionName, region, lat, lon},
                          dashboardDb, token, hosts, maxBodyBytes, workers,
                          poolSize, statementTimeoutMs, requestTimeoutMs, writeTimeoutMs, drainMs,
                          maxConnections, maxPerAddress, keepDays,
                          signupsPerMinute, unboundDays; flags override it
  --db FILE|URL           where the tree and the events are kept: a SQLite
                          file (default: in memory), or a PostgreSQL database
                          given as postgresql://USER@HOST:PORT/NAME that
                          several service processes may share
  --dashboard-db URL      a PostgreSQL database the dashboard reads from, such
                          as the same hosts with
                          target_session_attrs=prefer-standby (default: --db)
  --geo-path PATH         path of the geolocation lookup (default /json)
  --min-version N         lowest accepted game version announced (default 1)
  --game-link URL         update page announced with it
  --server-datetime TEXT  answer this server time instead of the clock
  --token-file FILE       the operator token (dashboard, export, whole-tree
                          reads, any write), sent as "Authorization: Bearer
                          <token>"; else VANTRY_SERVICE_TOKEN, else the
                          config's "token". Required on a non-loopback address
  --allow-host NAME       a host name the service answers for (repeatable;
                          default: the loopback names when bound to loopback)
  --max-body BYTES        largest request body accepted (default 1048576)
  --workers N             threads answering requests (default 8)
  --pool-size N           PostgreSQL connections kept at most (default 8; no
                          more than the workers are ever in use)
  --statement-timeout MS  PostgreSQL statements cancelled after MS (default
                          10000; 0 for none)
  --request-timeout MS    a whole request must arrive within MS (default 5000)
  --write-timeout MS      a response the client takes nothing of for MS is
                          dropped (default 10000)
  --drain-timeout MS      at SIGTERM, requests in hand get MS to be answered
                          (default 10000)
  --max-connections N     open connections at most (default 1024)
  --max-per-address N     connections one client address may hold (default 256)
  --keep-days N           keep raw events N days (default 90; 0 keeps them
                          all); the dashboard's daily rollups are kept
  --signups-per-minute N  sign-ups one client address may make a minute
                          (default 30; 0 for no limit); more are answered 429
  --unbound-days N        remove game credentials never bound to a player
                          after N days (default 30; 0 keeps them)
  --web DIR               serve the browser build's page from DIR under /play/
  --help                  this text

Endpoints (who may call each: see the manual page):
  GET    /qel_ws.php      {"qel_serverDatetime","vantry_bundleVersion","gameLink"}
  GET    /json            the geolocation record
  POST   /signup          a credential for one game installation
  PUT    /<path>.json     set a node from the JSON body (replacing it)
  DELETE /<path>.json     remove a node
  GET    /<path>.json     read a node (?limit=N&after=KEY pages it)
  POST   /collect         store analytics events, one JSON object a line; an
                          Idempotency-Key header stores a batch once however
                          often it is sent
  GET    /collect         list the stored events (?limit=N&after=ID)
  GET    /dashboard       charts of what players do (HTML); ?from=&to=
                          (YYYY-MM-DD), &version=, &country= filter it,
                          &csv=CHART answers one chart's numbers as CSV
  GET    /healthz         the process is up
  GET    /readyz          the database answers
  GET    /metrics         counters in the Prometheus text format
)";
}

}  // namespace service
