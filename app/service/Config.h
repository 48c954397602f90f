#pragma once
// Settings of the companion service: command-line flags over an optional JSON
// config file, the operator token also from the environment.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace service {

struct Config {
  std::string host = "127.0.0.1";
  int port = 8787;  // 0: any free port, printed once bound
  std::string db = ":memory:";
  std::string dashboardDb;                      // PostgreSQL the dashboard reads from; empty: db
  std::string geoPath = "/json";                // where the geolocation record is answered
  long long minVersion = 1;                     // announced as the lowest accepted version
  std::string gameLink;                         // update page announced with it
  std::optional<std::string> serverDatetime;    // fixed server time, sent as given
  std::map<std::string, std::string> location;  // the geolocation record's members
  std::string token;                            // the operator's bearer token
  std::vector<std::string> hosts;               // names the service answers for (Host); empty: see Access
  size_t maxBodyBytes = 1 << 20;
  size_t workers = 8;   // threads that answer requests
  size_t poolSize = 8;  // PostgreSQL connections a process keeps at most
  long long statementTimeoutMs = 10000;
  long long requestTimeoutMs = 5000;  // a whole request, from when it may start
  long long writeTimeoutMs = 10000;   // a response that takes no bytes for this long is dropped
  long long drainMs = 10000;          // at SIGTERM: how long requests in hand are given
  size_t maxConnections = 1024;
  size_t maxPerAddress = 256;    // connections one client address may hold
  size_t pageLimit = 1000;       // events or leaves in one answer when none is asked for
  size_t pageMax = 10000;        // the most one answer holds
  int keepDays = 90;             // raw events older than this are removed (the rollups stay); 0 keeps them
  size_t signupsPerMinute = 30;  // sign-ups one client address may make a minute; 0 for no limit
  size_t unboundDays = 30;       // credentials never bound to a player are removed after this; 0 keeps them
  std::string webDir;            // the browser build's page, served under /play/ when set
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
