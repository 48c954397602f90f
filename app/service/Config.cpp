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

constexpr const char* kLocationMembers[] = {"country", "countryCode", "city", "regionName",
                                            "region",  "lat",         "lon",  nullptr};

const std::set<std::string> kValueFlags = {
    "--host",       "--port",        "--db",        "--config",
    "--geo-path",   "--min-version", "--game-link", "--server-datetime",
    "--token-file", "--max-body",    "--web"};

template <typename T>
bool parseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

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
  auto wrong = [&](const std::string& key, const char* kind) {
    error = "config file " + path + ": \"" + key + "\" must be " + kind;
    return false;
  };
  for (const auto& [key, value] : file.items()) {
    if (key == "host" || key == "db" || key == "geoPath" || key == "gameLink" || key == "serverDatetime" ||
        key == "token") {
      if (!value.is_string()) return wrong(key, "a string");
      const std::string s = value.get<std::string>();
      if (key == "host")
        config.host = s;
      else if (key == "db")
        config.db = s;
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
      if (!setPort(value.dump(), config, error)) return false;
    } else if (key == "minVersion") {
      if (!value.is_number_integer()) return wrong(key, "an integer");
      config.minVersion = value.get<long long>();
    } else if (key == "maxBodyBytes") {
      if (!value.is_number_unsigned() || value.get<unsigned long long>() == 0)
        return wrong(key, "a positive integer");
      config.maxBodyBytes = value.get<size_t>();
    } else if (key == "location") {
      if (!value.is_object()) return wrong(key, "an object");
      for (const auto& [member, field] : value.items()) {
        bool known = false;
        for (const char* const* m = kLocationMembers; *m; ++m) known = known || member == *m;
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

bool applyFlag(const std::string& flag, const std::string& value, Config& config, std::string& error) {
  if (flag == "--host") {
    config.host = value;
  } else if (flag == "--port") {
    return setPort(value, config, error);
  } else if (flag == "--db") {
    config.db = value;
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
    if (!parseNumber(value, config.maxBodyBytes) || config.maxBodyBytes == 0) {
      error = "--max-body must be a positive number of bytes";
      return false;
    }
  } else if (flag == "--web") {
    config.webDir = value;
  } else if (flag == "--token-file") {
    std::string token;
    if (!readFile(value, token)) {
      error = "cannot read token file " + value;
      return false;
    }
    while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.pop_back();
    if (token.empty()) {
      error = "token file " + value + " is empty";
      return false;
    }
    config.token = token;
  }
  return true;
}

}  // namespace

const char* const* locationMembers() { return kLocationMembers; }

ParseResult parseCommandLine(int argc, const char* const* argv, const char* envToken, Config& config,
                             std::string& error) {
  std::vector<std::pair<std::string, std::string>> flags;
  std::string configFile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return ParseResult::Help;
    std::string value;
    const size_t eq = arg.find('=');
    bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inlineValue) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    if (!kValueFlags.count(arg)) {
      error = "unknown argument \"" + arg + "\" (see --help)";
      return ParseResult::Error;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return ParseResult::Error;
      }
      value = argv[++i];
    }
    if (arg == "--config")
      configFile = value;
    else
      flags.emplace_back(arg, value);
  }

  for (const char* const* m = kLocationMembers; *m; ++m) config.location[*m] = "";
  if (!configFile.empty() && !applyFile(configFile, config, error)) return ParseResult::Error;
  if (envToken && *envToken) config.token = envToken;
  for (const auto& [flag, value] : flags) {
    if (!applyFlag(flag, value, config, error)) return ParseResult::Error;
  }

  if (config.geoPath.empty() || config.geoPath[0] != '/' || config.geoPath == "/qel_ws.php" ||
      config.geoPath == "/collect" || config.geoPath.ends_with(".json")) {
    error = "the geolocation path must start with '/' and not be /qel_ws.php, /collect or a tree path";
    return ParseResult::Error;
  }
  return ParseResult::Run;
}

std::string usage() {
  return R"(usage: vantry-service [options]

The maker's companion web service: server time and version lookup, geolocation,
tree database and analytics collector, for local runs and tests.

  --host ADDRESS          address to bind (default 127.0.0.1)
  --port N                port to bind; 0 picks a free one (default 8787)
  --config FILE           JSON settings: host, port, db, geoPath, minVersion,
                          gameLink, serverDatetime, location {country,
                          countryCode, city, regionName, region, lat, lon},
                          token, maxBodyBytes; flags override it
  --db FILE|URL           where the tree and the events are kept: a SQLite
                          file (default: in memory), or a PostgreSQL database
                          given as postgresql://USER@HOST:PORT/NAME that
                          several service processes may share
  --geo-path PATH         path of the geolocation lookup (default /json)
  --min-version N         lowest accepted game version announced (default 1)
  --game-link URL         update page announced with it
  --server-datetime TEXT  answer this server time instead of the clock
  --token-file FILE       require "Authorization: Bearer <token>" on writes;
                          the environment variable VANTRY_SERVICE_TOKEN does
                          the same
  --max-body BYTES        largest request body accepted (default 1048576)
  --web DIR               serve the browser build's page from DIR under /play/
  --help                  this text

Endpoints:
  GET    /qel_ws.php      {"qel_serverDatetime","vantry_bundleVersion","gameLink"}
  GET    /json            the geolocation record
  PUT    /<path>.json     set a node from the JSON body (replacing it)
  DELETE /<path>.json     remove a node
  GET    /<path>.json     read a node; GET /.json lists the whole tree
  POST   /collect         store analytics events, one JSON object a line
  GET    /collect         list the stored events
  GET    /dashboard       charts of what players do (HTML)
)";
}

}  // namespace service
