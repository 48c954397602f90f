// End-to-end: the real vantry-service on loopback, driven by the game's HTTP client.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/backends/CurlHttpClient.h"
#include "support/ServiceProcess.h"

namespace {

using nlohmann::json;
using platform::CurlHttpClient;
using platform::HttpResponse;
using servicetest::awaitDone;
using servicetest::readFile;
using servicetest::ServiceProcess;
using servicetest::TempDir;
using Headers = std::map<std::string, std::string>;
using namespace std::chrono_literals;

class ServiceTest : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& args, const Headers& env = {}) {
    std::vector<std::string> all = {"--port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    std::string error;
    ASSERT_TRUE(service.start(all, logFile(), env, error)) << error;
  }

  HttpResponse call(const std::string& method, const std::string& path, const std::string& body = "",
                    const Headers& headers = {}) {
    return servicetest::call(client, service, method, path, body, headers);
  }

  json read(const std::string& path) {
    const HttpResponse r = call("GET", path);
    EXPECT_TRUE(r.ok) << path << ": " << r.error;
    return json::parse(r.body, nullptr, false);
  }

  void put(const std::string& path, const json& value) {
    const HttpResponse r = call("PUT", path, value.dump());
    EXPECT_TRUE(r.ok) << path << ": " << r.error << " " << r.body;
    EXPECT_EQ(json::parse(r.body, nullptr, false), value);
  }

  std::filesystem::path logFile() const { return dir.path() / "service.log"; }

  TempDir dir;
  ServiceProcess service;
  CurlHttpClient client;
};

TEST_F(ServiceTest, WebServiceAndLocationRecordsComeFromTheConfig) {
  const json config = {{"minVersion", 5},
                       {"gameLink", "https://store.example/quorble"},
                       {"serverDatetime", "20240307 1432"},
                       {"location",
                        {{"country", "Brazil"},
                         {"countryCode", "BR"},
                         {"city", "Recife"},
                         {"regionName", "Pernambuco"},
                         {"region", "PE"},
                         {"lat", -8.05},
                         {"lon", "-34.9"}}}};
  start({"--config", dir.write("config.json", config.dump()).string()});

  const json lookup = read("/qel_ws.php");
  EXPECT_EQ(lookup, (json{{"qel_serverDatetime", "20240307 1432"},
                          {"vantry_bundleVersion", 5},
                          {"gameLink", "https://store.example/quorble"}}));
  EXPECT_TRUE(lookup["vantry_bundleVersion"].is_number_integer());

  // Every member of the geolocation record is text, coordinates included.
  EXPECT_EQ(read("/json"), (json{{"country", "Brazil"},
                                 {"countryCode", "BR"},
                                 {"city", "Recife"},
                                 {"regionName", "Pernambuco"},
                                 {"region", "PE"},
                                 {"lat", "-8.05"},
                                 {"lon", "-34.9"}}));
}

TEST_F(ServiceTest, ServerTimeFollowsTheClockAndFlagsOverrideTheConfig) {
  const json config = {{"minVersion", 5}, {"geoPath", "/geo"}};
  char before[16];
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  std::strftime(before, sizeof before, "%Y%m%d", &parts);

  start({"--config", dir.write("config.json", config.dump()).string(), "--min-version", "7", "--geo-path",
         "/where.php"});
  const json lookup = read("/qel_ws.php");
  const std::string stamp = lookup.value("qel_serverDatetime", "");
  // Date, one separator, hour and minutes: what the game's reader cuts apart.
  ASSERT_TRUE(std::regex_match(stamp, std::regex(R"(\d{8} ([01]\d|2[0-3])[0-5]\d[0-5]\d)"))) << stamp;
  EXPECT_GE(stamp.substr(0, 8), std::string(before));  // local date, not before the test began
  EXPECT_EQ(lookup["vantry_bundleVersion"], 7);
  EXPECT_EQ(lookup["gameLink"], "");

  EXPECT_EQ(read("/where.php")["country"], "");
  EXPECT_EQ(call("GET", "/geo").status, 404);
  EXPECT_EQ(call("GET", "/whereXphp").status, 404);  // the path is matched literally
}

TEST_F(ServiceTest, TreeSetsReadsAndRemovesNestedNodes) {
  start({});
  EXPECT_EQ(read("/.json"), nullptr);

  put("/users/ABC1234.json", {{"stage", 3}, {"name", "old"}});
  put("/users/ABC1234/TimeGame.json", {{"total", 12.5}, {"Splash", 2.0}});
  put("/users/ABC1234/Dates.json", {{"daysPlaying", 4}});
  EXPECT_EQ(read("/users/ABC1234.json"), (json{{"stage", 3},
                                               {"name", "old"},
                                               {"TimeGame", {{"total", 12.5}, {"Splash", 2.0}}},
                                               {"Dates", {{"daysPlaying", 4}}}}));
  EXPECT_EQ(read("/users/ABC1234/TimeGame/total.json"), 12.5);

  // Setting a node replaces it whole, children included.
  put("/users/ABC1234.json", {{"stage", 4}});
  EXPECT_EQ(read("/users/ABC1234.json"), (json{{"stage", 4}}));

  // Half-hour marks and escaped names stay single segments.
  put("/online/20240307/14:30/ABC1234.json", {{"country", "Brazil"}});
  put("/countries/C%C3%B4te%20d'Ivoire-CI.json", {{"name", "C\xC3\xB4te d'Ivoire-CI"}});
  put("/users/a%2Fb.json", "slash");
  put("/userByLevel/3/ABC1234.json", {{"daysPlaying", 4}});
  // A leaf above a new node becomes an object holding it.
  put("/users/ABC1234/stage/best.json", 9);

  EXPECT_EQ(read("/.json"),
            (json{{"users", {{"ABC1234", {{"stage", {{"best", 9}}}}}, {"a/b", "slash"}}},
                  {"online", {{"20240307", {{"14:30", {{"ABC1234", {{"country", "Brazil"}}}}}}}}},
                  {"countries", {{"C\xC3\xB4te d'Ivoire-CI", {{"name", "C\xC3\xB4te d'Ivoire-CI"}}}}},
                  {"userByLevel", {{"3", {{"ABC1234", {{"daysPlaying", 4}}}}}}}}));

  // Names that sort between a node and its children ('-', '.', ' ' come before '/') are
  // neighbours: reading or removing the node leaves them out.
  put("/users/ABC1234-x.json", 1);
  put("/users/ABC1234%20y.json", 2);
  put("/users/ABC1234.z.json", 3);
  EXPECT_EQ(read("/users/ABC1234.json"), (json{{"stage", {{"best", 9}}}}));
  put("/users/ABC1234/stage.json", 5);
  EXPECT_EQ(read("/users/ABC1234.json"), (json{{"stage", 5}}));
  EXPECT_EQ(call("DELETE", "/users/ABC1234.json").status, 200);
  EXPECT_EQ(read("/users.json"),
            (json{{"ABC1234-x", 1}, {"ABC1234 y", 2}, {"ABC1234.z", 3}, {"a/b", "slash"}}));
  put("/users/ABC1234/stage/best.json", 9);
  for (const char* neighbour : {"/users/ABC1234-x.json", "/users/ABC1234%20y.json", "/users/ABC1234.z.json"})
    EXPECT_EQ(call("DELETE", neighbour).status, 200);

  // Removing the only entry of a list leaves no empty parent behind.
  const HttpResponse removed = call("DELETE", "/userByLevel/3/ABC1234.json");
  EXPECT_TRUE(removed.ok) << removed.error;
  EXPECT_EQ(removed.body, "null");
  EXPECT_EQ(read("/userByLevel.json"), nullptr);
  EXPECT_EQ(call("DELETE", "/never/there.json").status, 200);

  // Null and the empty object clear a node, as they do in the hosted database.
  put("/online.json", nullptr);
  put("/countries.json", json::object());
  EXPECT_EQ(read("/.json"), (json{{"users", {{"ABC1234", {{"stage", {{"best", 9}}}}}, {"a/b", "slash"}}}}));
}

TEST_F(ServiceTest, RefusesBadPathsAndBodiesWithoutTouchingStoredData) {
  start({});
  put("/users/ABC1234.json", {{"stage", 2}});
  put("/x.json", "top");
  const json before = read("/.json");

  struct Case {
    std::string method, path, body;
  };
  const std::vector<Case> cases = {
      {"PUT", "/users/%2E%2E/x.json", "1"},
      {"PUT", "/users/%2e/x.json", "1"},
      {"PUT", "/users//x.json", "1"},
      {"PUT", "/users/.json", "1"},
      {"DELETE", "/users/ABC1234/%2E%2E.json", ""},
      {"GET", "/users/%2E%2E.json", ""},
      {"PUT", "/bad%FF.json", "1"},  // a name that is not UTF-8
      {"PUT", "/.json", "{}"},       // the whole tree
      {"DELETE", "/.json", ""},
      {"PUT", "/users/ABC1234.json", "{"},  // not JSON
      {"PUT", "/users/ABC1234.json", ""},
      {"PUT", "/users/ABC1234.json", R"({"..":{"stage":1}})"},  // a member that cannot be a node
      {"PUT", "/users/ABC1234.json", "\"caf\xE9\""},
      // Numbers that a BIGINT cannot hold, or no number at all holds.
      {"PUT", "/users/ABC1234.json", R"({"stage":9223372036854775808})"},
      {"PUT", "/users/ABC1234.json", R"({"t":[1,1e400]})"},
      {"POST", "/collect", R"({"user":"ABC1234","param":"STAGE","value":9223372036854775808})"},
      {"POST", "/collect", "{\"ok\":1}\n{\"user\":\"ABC1234\",\"value\":-1e309}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
    const HttpResponse r = call(c.method, c.path, c.body);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 400);
  }

  // Literal dot segments, which a URL library would fold away before sending.
  // "...json" and "..json" end in the segments ".." and ".".
  httplib::Client raw("127.0.0.1", service.port());
  for (const std::string path : {"/users/../x.json", "/users/./x.json", "/../x.json",
                                 "/users/ABC1234/...json", "/users/ABC1234/..json"}) {
    auto put = raw.Put(path, "1", "application/json");
    auto del = raw.Delete(path);
    ASSERT_TRUE(put && del) << path;
    EXPECT_EQ(put->status, 400) << path;
    EXPECT_EQ(del->status, 400) << path;
  }
  EXPECT_EQ(read("/.json"), before);
  EXPECT_EQ(read("/collect"), json::array());
}

TEST_F(ServiceTest, CollectsAnalyticsEventsAsJsonLines) {
  start({});
  EXPECT_EQ(read("/collect"), json::array());

  const std::string batch =
      "{\"name\":\"ABC1234\",\"param\":\"STAGE\",\"value\":3}\r\n"
      "\n"
      "{\"name\":\"ABC1234\",\"param\":\"DATE_LAST\",\"value\":\"07/03/2024 14:32\"}\n"
      "{\"name\":\"\",\"param\":\"LEVEL_COMUNS\",\"value\":2.5}";
  const HttpResponse stored = call("POST", "/collect", batch, {{"Content-Type", "application/x-ndjson"}});
  ASSERT_TRUE(stored.ok) << stored.error;
  EXPECT_EQ(json::parse(stored.body), (json{{"stored", 3}}));

  // One bad line refuses the whole batch.
  const HttpResponse refused = call("POST", "/collect", "{\"param\":\"STAGE\"}\nnot json\n");
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.body.find("line 2"), std::string::npos) << refused.body;
  EXPECT_EQ(call("POST", "/collect", "[1,2]").status, 400);

  // A batch is taken whole up to the body limit, whatever its size (not only a few kilobytes).
  for (const size_t lines : {200, 20000}) {
    std::string big;
    for (size_t i = 0; i < lines; ++i)
      big += R"({"name":"B","param":"STAGE","value":)" + std::to_string(i) + "}\n";
    SCOPED_TRACE(std::to_string(lines) + " lines, " + std::to_string(big.size()) + " bytes");
    const HttpResponse r = call("POST", "/collect", big);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body, json({{"stored", lines}}).dump());
    auto page = call("GET", "/collect?limit=1");
    EXPECT_EQ(page.status, 200);
  }
  const std::string tooBig(1024 * 1024 + 1, ' ');
  EXPECT_EQ(call("POST", "/collect", tooBig).status, 413);

  EXPECT_EQ(read("/collect?limit=3"),
            (json{{{"name", "ABC1234"}, {"param", "STAGE"}, {"value", 3}},
                  {{"name", "ABC1234"}, {"param", "DATE_LAST"}, {"value", "07/03/2024 14:32"}},
                  {{"name", ""}, {"param", "LEVEL_COMUNS"}, {"value", 2.5}}}));
}

TEST_F(ServiceTest, ABatchSentAgainUnderItsIdIsStoredOnce) {
  start({});
  const std::string batch =
      "{\"user\":\"ABC1234\",\"param\":\"STAGE\",\"value\":3}\n{\"user\":\"ABC1234\",\"param\":\"STAGE\","
      "\"value\":4}\n";
  const Headers first{{"Idempotency-Key", "0123456789abcdef0123456789abcdef"}};
  for (int send = 0; send < 3; ++send) {
    const HttpResponse r = call("POST", "/collect", batch, first);
    ASSERT_TRUE(r.ok) << r.error;
    const json want = send == 0 ? json{{"stored", 2}} : json{{"stored", 2}, {"repeated", true}};
    EXPECT_EQ(json::parse(r.body), want);
  }
  // Another id, or none, is another batch.
  ASSERT_TRUE(call("POST", "/collect", batch, {{"Idempotency-Key", "other"}}).ok);
  ASSERT_TRUE(call("POST", "/collect", batch).ok);
  EXPECT_EQ(read("/collect").size(), 6u);
  for (const std::string& bad : {std::string(129, 'a'), std::string("a b"), std::string("a/b")}) {
    const HttpResponse r = call("POST", "/collect", batch, {{"Idempotency-Key", bad}});
    EXPECT_EQ(r.status, 400) << bad;
  }
  EXPECT_EQ(read("/collect").size(), 6u);
}

TEST_F(ServiceTest, TheOperatorTokenComesFromEachSourceAndIsNeverLogged) {
  const std::string token = "t0k3n-Zq9";
  struct Source {
    std::string name;
    std::vector<std::string> args;
    Headers env;
  };
  const std::vector<Source> sources = {
      {"environment", {}, {{"VANTRY_SERVICE_TOKEN", token}}},
      {"config file", {"--config", dir.write("config.json", json{{"token", token}}.dump()).string()}, {}},
      {"token file", {"--token-file", dir.write("token", token + "\n").string()}, {}},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    start(source.args, source.env);
    for (const auto& header :
         std::vector<std::string>{"", "Bearer wrong", "Bearer " + token + "x", "Basic " + token, token}) {
      const Headers auth = header.empty() ? Headers{} : Headers{{"Authorization", header}};
      EXPECT_EQ(call("PUT", "/users/A.json", "1", auth).status, 401) << header;
      EXPECT_EQ(call("DELETE", "/users/A.json", "", auth).status, 401) << header;
      EXPECT_EQ(call("POST", "/collect", "{}", auth).status, 401) << header;
    }
    const Headers good = {{"Authorization", "Bearer " + token}};
    EXPECT_TRUE(call("PUT", "/users/A.json", "1", good).ok);
    EXPECT_TRUE(call("POST", "/collect", "{}", good).ok);
    // Private reads need it too; the lookups stay open.
    EXPECT_EQ(call("GET", "/users/A.json").status, 401);
    EXPECT_EQ(call("GET", "/collect").status, 401);
    EXPECT_EQ(call("GET", "/users/A.json", "", good).body, "1");
    EXPECT_EQ(json::parse(call("GET", "/collect", "", good).body).size(), 1u);
    EXPECT_TRUE(call("GET", "/qel_ws.php").ok);

    EXPECT_EQ(service.stop(SIGTERM, 10s), 0);
    const std::string log = readFile(logFile());
    EXPECT_NE(log.find("PUT /users/A.json 401"), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos) << log;
  }
}

TEST_F(ServiceTest, StopsCleanlyOnSignalsAndKeepsItsDatabase) {
  const std::string db = (dir.path() / "tree.db").string();
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    start({"--db", db});
    put("/users/S" + std::to_string(sig) + ".json", {{"note", "body-marker-" + std::to_string(sig)}});
    EXPECT_EQ(service.stop(sig, 10s), 0);
    const std::string log = readFile(logFile());
    EXPECT_NE(log.find("PUT /users/S" + std::to_string(sig) + ".json 200"), std::string::npos) << log;
    EXPECT_EQ(log.find("body-marker"), std::string::npos) << log;
  }
  start({"--db", db});
  EXPECT_EQ(read("/users.json"), (json{{"S" + std::to_string(SIGTERM), {{"note", "body-marker-15"}}},
                                       {"S" + std::to_string(SIGINT), {{"note", "body-marker-2"}}}}));
}

TEST_F(ServiceTest, BadStartupSettingsFailClearly) {
  const std::string notADatabase = "this is not a database, keep me\n";
  const auto junk = dir.write("junk.db", notADatabase);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"help", {"--help"}, 0, "usage: vantry-service"},
      {"unknown flag", {"--bogus"}, 2, "unknown argument"},
      {"missing value", {"--port"}, 2, "needs a value"},
      {"port out of range", {"--port", "70000"}, 2, "port must be"},
      {"missing config", {"--config", (dir.path() / "none.json").string()}, 2, "cannot read config"},
      {"config not JSON", {"--config", dir.write("a.json", "{").string()}, 2, "is not JSON"},
      {"config not an object", {"--config", dir.write("a2.json", "[1]").string()}, 2, "not a JSON object"},
      {"unknown setting",
       {"--config", dir.write("b.json", R"({"minVersio":3})").string()},
       2,
       "unknown setting"},
      {"wrong type",
       {"--config", dir.write("c.json", R"({"minVersion":"3"})").string()},
       2,
       "must be an integer"},
      {"empty token file", {"--token-file", dir.write("empty", "\n").string()}, 2, "is empty"},
      {"geolocation over the lookup", {"--geo-path", "/qel_ws.php"}, 2, "geolocation path"},
      {"geolocation over sign-up", {"--geo-path", "/signup"}, 2, "geolocation path"},
      {"no workers", {"--workers", "0"}, 2, "--workers must be a whole number from 1"},
      {"a timeout that is not a number", {"--statement-timeout", "5s"}, 2, "--statement-timeout must be"},
      {"a sign-up limit below none",
       {"--signups-per-minute", "-1"},
       2,
       "--signups-per-minute must be a whole number from 0"},
      {"an age of unbound sign-ups in the config that is not one",
       {"--config", dir.write("u.json", R"({"unboundDays":1.5})").string()},
       2,
       "\"unboundDays\" must be a whole number"},
      {"a count in the config that is not one",
       {"--config", dir.write("d.json", R"({"poolSize":"8"})").string()},
       2,
       "\"poolSize\" must be a whole number"},
      {"open to the network without an operator token",
       {"--host", "0.0.0.0", "--port", "0"},
       2,
       "without an operator token"},
      {"not a database", {"--port", "0", "--db", junk.string()}, 1, "not a database"},
      // The dashboard's own link is PostgreSQL's alone, and one that does not answer stops the start.
      {"a dashboard link to a SQLite file",
       {"--port", "0", "--dashboard-db", junk.string()},
       1,
       "is not a PostgreSQL database"},
      {"a dashboard link that cannot connect",
       {"--port", "0", "--dashboard-db", "postgresql://u:hidden@127.0.0.1:1/none?connect_timeout=2"},
       1,
       "postgresql://u:***@127.0.0.1:1/none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = servicetest::runToExit(c.args, 10s);
    EXPECT_EQ(f.exitCode, c.exitCode) << f.err;
    EXPECT_NE((c.exitCode == 0 ? f.out : f.err).find(c.message), std::string::npos) << f.out << f.err;
  }
  EXPECT_EQ(readFile(junk), notADatabase);

  // A port already taken is an error, not a second server sharing it.
  start({});
  const auto busy = servicetest::runToExit({"--port", std::to_string(service.port())}, 10s);
  EXPECT_EQ(busy.exitCode, 1);
  EXPECT_NE(busy.err.find("cannot listen"), std::string::npos) << busy.err;
}

}  // namespace
