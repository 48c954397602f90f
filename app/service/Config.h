#pragma once
// Settings of the companion service: command-line flags over an optional JSON
// config file, the write token also from the environment.
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace service {

struct Config {
  std::string host = "127.0.0.1";
  int port = 8787;  // 0: any free port, printed once bound
  std::string db = ":memory:";
  std::string geoPath = "/json";                // where the geolocation record is answered
  long long minVersion = 1;                     // announced as the lowest accepted version
  std::string gameLink;                         // update page announced with it
  std::optional<std::string> serverDatetime;    // fixed server time, sent as given
  std::map<std::string, std::string> location;  // the geolocation record's members
  std::string token;                            // required as a bearer token on writes when set
  size_t maxBodyBytes = 1 << 20;
  std::string webDir;  // the browser build's page, served under /play/ when set
};

// The members of the geolocation record, in the order they are documented.
const char* const* locationMembers();

enum class ParseResult { Run, Help, Error };

// `envToken` is the value of VANTRY_SERVICE_TOKEN, or null. On Error, `error`
// says what is wrong.
ParseResult parseCommandLine(int argc, const char* const* argv, const char* envToken, Config& config,
                             std::string& error);

std::string usage();

}  // namespace service
