// The service's storage end to end: an older SQLite file brought up to date, a newer one refused,
// database locations that cannot be opened, and the dashboard's sums and escaping.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "app/service/Storage.h"
#include "app/service/TreeStore.h"
#include "platform/backends/CurlHttpClient.h"
#include "support/ServiceProcess.h"

namespace {

using nlohmann::json;
using platform::CurlHttpClient;
using platform::HttpResponse;
using servicetest::readFile;
using servicetest::ServiceProcess;
using servicetest::TempDir;
using namespace std::chrono_literals;

void sqlite(const std::filesystem::path& file, const std::string& script) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

class StorageTest : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    std::string error;
    ASSERT_TRUE(service.start(all, dir.path() / "service.log", {}, error)) << error;
  }
  HttpResponse call(const std::string& method, const std::string& path, const std::string& body = "") {
    return servicetest::call(client, service, method, path, body);
  }
  // label -> count of every bar of one chart on the dashboard page.
  static std::map<std::string, long long> bars(const std::string& page, const std::string& chart) {
    std::map<std::string, long long> out;
    const size_t from = page.find("data-chart=\"" + chart + "\"");
    if (from == std::string::npos) return out;
    const std::string svg = page.substr(from, page.find("</svg>", from) - from);
    const std::regex bar(R"re(<g class="bar" data-label="([^"]*)" data-count="(\d+)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it)
      out[(*it)[1]] = std::stoll((*it)[2]);
    return out;
  }
  static long long figure(const std::string& page, const std::string& name) {
    std::smatch m;
    const std::regex re("data-figure=\"" + name + "\">([\\d,]+)<");
    if (!std::regex_search(page, m, re)) return -1;
    std::string digits = m[1];
    std::erase(digits, ',');
    return std::stoll(digits);
  }

  TempDir dir;
  ServiceProcess service;
  CurlHttpClient client;
};

TEST_F(StorageTest, AnOlderDatabaseFileIsBroughtUpToDateAndKeepsItsData) {
  // The layout the service wrote before it kept a schema version.
  const auto file = dir.path() / "old.sqlite3";
  sqlite(file,
         "CREATE TABLE tree (key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
         "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL, body TEXT NOT "
         "NULL);"
         "INSERT INTO tree VALUES ('users/OLD0001/stage', '4');"
         "INSERT INTO events (received, body) VALUES ('2025-03-01T10:00:00Z', "
         "'{\"type\":\"event\",\"user\":\"OLD0001\",\"param\":\"STAGE\",\"value\":4}');"
         "INSERT INTO events (received, body) VALUES ('2025-03-01T10:00:01Z', "
         "'{\"type\":\"userId\",\"user\":\"OLD0001\"}');");
  // Kept whatever their age: the retention has its own test.
  start({"--db", file.string(), "--keep-days", "0"});
  EXPECT_EQ(json::parse(call("GET", "/users.json").body), (json{{"OLD0001", {{"stage", 4}}}}));
  EXPECT_EQ(json::parse(call("GET", "/collect").body).size(), 2u);
  // The rows stored before the upgrade count on the dashboard like new ones.
  ASSERT_TRUE(call("POST", "/collect", R"({"type":"event","user":"NEW0002","param":"STAGE","value":2})").ok);
  const std::string page = call("GET", "/dashboard").body;
  EXPECT_EQ(figure(page, "players"), 2);
  EXPECT_EQ(bars(page, "funnel"),
            (std::map<std::string, long long>{{"≥ 1", 2}, {"≥ 2", 2}, {"≥ 3", 1}, {"≥ 4", 1}}));
  EXPECT_EQ(bars(page, "stops"), (std::map<std::string, long long>{{"1", 0}, {"2", 0}, {"3", 0}, {"4", 1}}));
  const std::string then = call("GET", "/dashboard?from=2025-03-01&to=2025-03-01").body;
  EXPECT_EQ(figure(then, "new"), 1);
  ASSERT_EQ(service.stop(SIGTERM, 10s), 0);

  // Starting again on the upgraded file changes nothing.
  start({"--db", file.string(), "--keep-days", "0"});
  EXPECT_EQ(json::parse(call("GET", "/collect").body).size(), 3u);
}

TEST_F(StorageTest, ASchemaNewerThanTheServiceIsRefusedAndLeftAsItIs) {
  const auto file = dir.path() / "newer.sqlite3";
  sqlite(file,
         "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (99);");
  const std::string before = readFile(file);
  const auto f = servicetest::runToExit({"--port", "0", "--db", file.string()}, 10s);
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_NE(f.err.find("newer than this service knows"), std::string::npos) << f.err;
  EXPECT_EQ(readFile(file), before);
}

TEST_F(StorageTest, DatabaseLocationsThatCannotBeOpenedFailWithoutShowingThePassword) {
  struct Case {
    std::string db, message;
  };
  // Port 1 on loopback refuses at once.
  const std::vector<Case> cases = {
      {"postgresql://maker:s3cret@127.0.0.1:1/vantry",
       "cannot connect to postgresql://maker:***@127.0.0.1:1/vantry"},
      {"postgres://maker@127.0.0.1:1/vantry?password=s3cret&sslmode=disable",
       "postgres://maker@127.0.0.1:1/vantry?password=***&sslmode=disable"},
      {"mysql://maker:s3cret@127.0.0.1/vantry", "unsupported database URL \"mysql://...\""},
      // libpq's keyword form is PostgreSQL too, never a file name; quoted passwords are masked whole.
      {"host=127.0.0.1 port=1 dbname=vantry password=s3cret",
       "cannot connect to host=127.0.0.1 port=1 dbname=vantry password=***"},
      {"dbname=vantry host = 127.0.0.1 port=1 password = 'a s3cret \\' too' user=maker",
       "host = 127.0.0.1 port=1 password = *** user=maker"},
      {(dir.path() / "no-such-folder" / "x.sqlite3").string(), "cannot open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    const auto f = servicetest::runToExit({"--port", "0", "--db", c.db}, 15s);
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
    EXPECT_EQ(f.err.find("s3cret"), std::string::npos) << f.err;
  }
  // Nothing was taken for a SQLite file in the working folder.
  EXPECT_FALSE(std::filesystem::exists("host=127.0.0.1 port=1 dbname=vantry password=s3cret"));
}

TEST_F(StorageTest, TheDashboardSumsPerPlayerAndShowsTheirTextAsText) {
  start({});
  std::string lines;
  auto event = [&](const std::string& user, const std::string& param, const json& value) {
    lines +=
        json{{"type", "event"}, {"user", user}, {"name", user}, {"param", param}, {"value", value}}.dump() +
        "\n";
  };
  // A player's highest report counts, once; an empty id (the first batch of a run) is nobody.
  event("<script>alert(1)</script>", "STAGE", 3);
  event("<script>alert(1)</script>", "STAGE", 5);
  event("<script>alert(1)</script>", "VIDEOSWATCHEDTOTAL", 6);
  event("B", "STAGE", 5);
  event("C", "DATE_FIRST", "31/02/2025");
  event("", "STAGE", 9);
  // Thirteen countries, one of them markup: the twelfth row sums the smallest.
  for (int i = 0; i < 13; ++i)
    for (int n = 0; n <= (i == 0 ? 2 : 0); ++n)
      event("P" + std::to_string(i) + "x" + std::to_string(n), "STAGE", 1);
  ASSERT_TRUE(call("POST", "/collect", lines).ok);
  for (int i = 0; i < 13; ++i) {
    const std::string country = i == 0 ? "<i>Atlantis</i>" : "Country" + std::to_string(100 + i);
    for (int n = 0; n <= (i == 0 ? 2 : 0); ++n)
      ASSERT_TRUE(call("PUT", "/users/P" + std::to_string(i) + "x" + std::to_string(n) + "/Location.json",
                       json{{"country", country}}.dump())
                      .ok);
  }

  httplib::Client browser("127.0.0.1", service.port());
  const auto r = browser.Get("/dashboard");
  ASSERT_TRUE(r && r->status == 200);
  EXPECT_NE(r->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  const std::string& page = r->body;
  EXPECT_EQ(figure(page, "players"), 18);
  EXPECT_EQ(figure(page, "new"), 18);
  EXPECT_EQ(figure(page, "videos"), 6);
  const auto funnel = bars(page, "funnel");
  EXPECT_EQ(funnel.at("≥ 1"), 17) << "C never reported a stage";
  EXPECT_EQ(funnel.at("≥ 4"), 2);
  const auto countries = bars(page, "countries");
  EXPECT_EQ(countries.size(), 12u);
  EXPECT_EQ(countries.at("&lt;i&gt;Atlantis&lt;/i&gt;"), 3);
  EXPECT_EQ(countries.at("unknown"), 3);
  EXPECT_EQ(countries.at("others"), 3);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<i>Atlantis"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);

  const auto csv = browser.Get("/dashboard?csv=countries");
  ASSERT_TRUE(csv && csv->status == 200);
  EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_NE(csv->body.find("<i>Atlantis</i>,3\n"), std::string::npos) << csv->body;
  const auto unknown = browser.Get("/dashboard?csv=nothing");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

// Writes of every size from 1 to 300 leaves are as many different statements, more than the
// engine keeps prepared at once: each is still stored and read back whole, in between and after.
TEST(SqliteEngine, MoreDistinctStatementsThanAreKeptStillAnswerRight) {
  const auto storage = service::openStorage(":memory:");
  service::TreeStore tree(*storage);
  for (int leaves = 1; leaves <= 300; ++leaves) {
    json node = json::object();
    for (int i = 0; i < leaves; ++i) node["k" + std::to_string(i)] = i;
    const service::Segments path = {"sizes", std::to_string(leaves)};
    tree.set(path, node);
    ASSERT_EQ(tree.get(path), node) << leaves;
  }
  EXPECT_EQ(tree.get({"sizes", "7"}).size(), 7u);
  EXPECT_EQ(tree.get({"sizes"}).size(), 300u);
}

}  // namespace

// The same requests give the same answers on SQLite and on PostgreSQL. Runs where
// VANTRY_TEST_PG_URL names an empty PostgreSQL database (scripts/with-postgres makes one).
TEST(StorageEngines, AnswerTheSameRequestsTheSame) {
  const char* url = std::getenv("VANTRY_TEST_PG_URL");
  if (!url || !*url) GTEST_SKIP() << "VANTRY_TEST_PG_URL is not set";
  struct Step {
    std::string method, path, body;
  };
  const std::vector<Step> steps = {
      {"GET", "/.json", ""},
      {"PUT", "/a.json", R"({"x":1,"y":{"z":[1,2]}})"},
      // Neighbours of "a" in byte order must never show up under it.
      {"PUT", "/a0.json", "2"},
      {"PUT", "/a-b.json", "3"},
      {"PUT", "/a.b.json", "4"},
      {"PUT", "/a%2Fb.json", "\"slash\""},
      {"PUT", "/a%25.json", "\"percent\""},
      {"PUT", "/a/%C3%A9t%C3%A9.json", R"({"s":"\u00e9"})"},
      {"GET", "/a.json", ""},
      {"GET", "/a/y/z.json", ""},
      {"PUT", "/a/x/deeper.json", "true"},  // a leaf becomes an object
      {"GET", "/a.json", ""},
      {"PUT", "/a/y.json", "{}"},
      {"DELETE", "/a0.json", ""},
      {"GET", "/.json", ""},
      {"PUT", "/a/b/../c.json", "1"},
      {"PUT", "/a/b.json", "{not json"},
      {"PUT", "/a.json", R"({"bad/name":1})"},
      {"POST", "/collect",
       "{\"type\":\"event\",\"user\":\"P1\",\"param\":\"STAGE\",\"value\":3}\n\n{\"value\":1.5}\n"},
      {"POST", "/collect", "{\"ok\":1}\nnot json\n"},
      // Numbers: one rule at the door, whatever the engine: 64 bits signed, or finite.
      {"POST", "/collect", "{\"user\":\"P1\",\"param\":\"STAGE\",\"value\":9223372036854775807}\n"},
      {"POST", "/collect", "{\"user\":\"P1\",\"param\":\"STAGE\",\"value\":9223372036854775808}\n"},
      {"POST", "/collect",
       "{\"ok\":1}\n{\"user\":\"P1\",\"param\":\"STAGE\",\"value\":18446744073709551615}\n"},
      {"POST", "/collect", "{\"user\":\"P1\",\"param\":\"STAGE\",\"value\":-9223372036854775808}\n"},
      {"POST", "/collect", "{\"user\":\"P1\",\"value\":1e400}\n"},
      {"PUT", "/n.json", "{\"big\":9223372036854775808}"},
      {"PUT", "/n.json", "[1,-1e999]"},
      {"PUT", "/n.json", "{\"max\":9223372036854775807,\"min\":-9223372036854775808}"},
      {"GET", "/n.json", ""},
      {"GET", "/collect", ""},
      {"DELETE", "/a.json", ""},
      {"GET", "/.json", ""},
  };
  servicetest::TempDir dir;
  std::vector<std::vector<std::pair<int, std::string>>> answers;
  for (const std::string& db : {std::string(":memory:"), std::string(url)}) {
    SCOPED_TRACE(db.substr(0, 10));
    ServiceProcess service;
    std::string error;
    ASSERT_TRUE(service.start({"--port", "0", "--db", db}, dir.path() / "service.log", {}, error)) << error;
    httplib::Client client("127.0.0.1", service.port());
    auto& out = answers.emplace_back();
    for (const auto& s : steps) {
      const auto r = s.method == "GET"      ? client.Get(s.path)
                     : s.method == "DELETE" ? client.Delete(s.path)
                     : s.method == "PUT"    ? client.Put(s.path, s.body, "application/json")
                                            : client.Post(s.path, s.body, "application/json");
      ASSERT_TRUE(r) << s.method << " " << s.path;
      out.emplace_back(r->status, r->body);
    }
    ASSERT_EQ(out.front(), (std::pair<int, std::string>{200, "null"})) << "the database must start empty";
  }
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(answers[0][i], answers[1][i]) << steps[i].method << " " << steps[i].path;
}
