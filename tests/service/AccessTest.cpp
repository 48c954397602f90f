// Who may do what, against the real vantry-service: anyone, two game installations and the operator.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "app/service/Access.h"
#include "app/service/Clock.h"
#include "app/service/Storage.h"
#include "platform/backends/CurlHttpClient.h"
#include "support/ServiceProcess.h"

namespace {

using nlohmann::json;
using platform::HttpResponse;
using servicetest::readFile;
using servicetest::ServiceProcess;
using servicetest::TempDir;
using Headers = std::map<std::string, std::string>;
using namespace std::chrono_literals;

constexpr const char* kOperator = "op-T0ken-for-tests";

// Gives each test its own temporary directory, database and running service, so players bound in
// one test are unknown in the next.
class Access : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Port 0 lets the system pick a free port, so test runs side by side do not collide; the tests
    // ask service.port() for the number.
    ASSERT_TRUE(service.start({"--port", "0", "--db", db().string()}, dir.path() / "service.log",
                              {{"VANTRY_SERVICE_TOKEN", kOperator}}, error))
        << error;
  }

  std::filesystem::path db() const { return dir.path() / "service.sqlite3"; }

  HttpResponse call(const std::string& method, const std::string& path, const std::string& body = "",
                    const Headers& headers = {}) {
    return servicetest::call(client, service, method, path, body, headers);
  }

  static Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

  // Sign-up needs no credential and hands out a new token on each call. EXPECT is used because
  // gtest's ASSERT macros return without a value and so do not compile in a function that returns
  // one; an answer without a token yields an empty string.
  std::string signUp() {
    const HttpResponse r = call("POST", "/signup");
    EXPECT_EQ(r.status, 200) << r.body;
    return json::parse(r.body, nullptr, false).value("token", "");
  }

  // Members are destroyed in reverse order, so the client and the service go before the directory
  // that holds the service's database and log.
  TempDir dir;
  ServiceProcess service;
  platform::CurlHttpClient client;
};

TEST_F(Access, EachCallerGetsWhatTheTableSays) {
  const std::string a = signUp();
  const std::string b = signUp();
  // A and B become bound to players by their writes. C posts events while still unbound and is
  // bound later; D stays unbound to the end.
  const Headers installC = bearer(signUp());
  const Headers installD = bearer(signUp());
  // The made-up token in the table has this same prefix and 64 hexadecimal digits, so it is
  // refused for being unknown and not for its shape.
  ASSERT_TRUE(std::regex_match(a, std::regex("vi1_[0-9a-f]{64}"))) << a;
  ASSERT_NE(a, b);

  const Headers anyone;
  const Headers installA = bearer(a);
  const Headers installB = bearer(b);
  const Headers op = bearer(kOperator);
  const std::string event = R"({"type":"event","user":"AAA1111","name":"AAA1111","param":"STAGE","value":3})";
  // Rows run against one service and build on each other: A's PUT to AAA1111 must come before B's,
  // or B would own that player. BBB2222 is refused to A while it is still nobody's, because A
  // already has a player.
  struct Case {
    const char* who;
    Headers headers;
    std::string method, path, body;
    int status;
  };
  // In order: the first write that names a player binds it to that installation.
  const std::vector<Case> cases = {
      {"anyone", anyone, "GET", "/qel_ws.php", "", 200},
      {"anyone", anyone, "GET", "/json", "", 200},
      {"anyone", anyone, "GET", "/healthz", "", 200},
      {"anyone", anyone, "GET", "/readyz", "", 200},
      {"anyone", anyone, "PUT", "/users/AAA1111.json", "{}", 401},
      {"anyone", anyone, "GET", "/users/AAA1111.json", "", 401},
      {"anyone", anyone, "POST", "/collect", event, 401},
      {"anyone", anyone, "GET", "/.json", "", 401},
      {"anyone", anyone, "GET", "/collect", "", 401},
      {"anyone", anyone, "GET", "/dashboard", "", 401},
      {"anyone", anyone, "GET", "/metrics", "", 401},
      {"a made-up install token", bearer("vi1_" + std::string(64, '0')), "PUT", "/users/ZZZ0000.json", "1",
       401},
      {"not a token", bearer("junk"), "GET", "/users/ZZZ0000.json", "", 401},
      {"install A", installA, "PUT", "/users/AAA1111.json", R"({"stage":3})", 200},
      {"install A", installA, "PUT", "/users/AAA1111/Dates.json", R"({"daysPlaying":2})", 200},
      {"install A", installA, "GET", "/users/AAA1111.json", "", 200},
      {"install A", installA, "PUT", "/online/20240307/1430/AAA1111.json", R"({"country":"Brazil"})", 200},
      {"install A", installA, "PUT", "/userByLevel/3/AAA1111.json", R"({"daysPlaying":2})", 200},
      {"install A", installA, "DELETE", "/userByLevel/2/AAA1111.json", "", 200},
      {"install A", installA, "PUT", "/countries/Brazil-BR.json", R"({"country":"Brazil"})", 200},
      {"install A", installA, "DELETE", "/countries/Brazil-BR.json", "", 403},
      {"install A", installA, "POST", "/collect", event, 200},
      {"install A", installA, "POST", "/collect", R"({"type":"event","user":"","param":"STAGE","value":1})",
       200},
      {"install A", installA, "POST", "/collect", R"({"type":"event","user":"BBB2222","value":1})", 403},
      {"install A", installA, "PUT", "/users/BBB2222.json", "{}", 403},
      {"install B", installB, "PUT", "/users/AAA1111.json", R"({"stage":99})", 403},
      {"install B", installB, "POST", "/collect", event, 403},
      {"install B", installB, "PUT", "/users/BBB2222.json", R"({"stage":1})", 200},
      // Events bind no player: an install not bound yet posts as any player no other install has.
      {"install C", installC, "POST", "/collect", R"({"type":"event","user":"AAA0000","value":1})", 200},
      {"install D", installD, "POST", "/collect", R"({"type":"event","user":"AAA0000","value":2})", 200},
      {"install C", installC, "POST", "/collect", event, 403},
      {"install C", installC, "PUT", "/users/CCC0000.json", "{}", 200},
      {"install C", installC, "POST", "/collect", R"({"type":"event","user":"AAA0000","value":3})", 403},
      {"install A", installA, "GET", "/users/BBB2222.json", "", 403},
      {"install A", installA, "GET", "/users.json", "", 403},
      {"install A", installA, "GET", "/.json", "", 403},
      {"install A", installA, "DELETE", "/users.json", "", 403},
      {"install A", installA, "PUT", "/users.json", "{}", 403},
      {"install A", installA, "GET", "/collect", "", 403},
      {"install A", installA, "GET", "/dashboard", "", 403},
      {"install A", installA, "GET", "/metrics", "", 403},
      {"operator", op, "GET", "/.json", "", 200},
      {"operator", op, "GET", "/collect", "", 200},
      {"operator", op, "GET", "/dashboard", "", 200},
      {"operator", op, "GET", "/metrics", "", 200},
      {"operator", op, "PUT", "/users/CCC3333.json", "1", 200},
      {"operator", op, "POST", "/collect", R"({"user":"CCC3333","param":"STAGE","value":1})", 200},
      {"operator", op, "DELETE", "/users/BBB2222.json", "", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " " + c.method + " " + c.path);
    const HttpResponse r = call(c.method, c.path, c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << r.body;
  }

  // What was refused left nothing behind; what was allowed is there.
  const json tree = json::parse(call("GET", "/.json", "", op).body);
  // The Dates write added a child beside stage and did not replace the player. BBB2222 is gone by
  // the operator's DELETE, and CCC0000, written as an empty object, leaves no node in the tree.
  EXPECT_EQ(tree["users"],
            (json{{"AAA1111", {{"stage", 3}, {"Dates", {{"daysPlaying", 2}}}}}, {"CCC3333", 1}}));
  EXPECT_EQ(tree["countries"], (json{{"Brazil-BR", {{"country", "Brazil"}}}}));
  // Five posts were accepted: two from A, one each from C and D while unbound, and the operator's.
  // Refused posts, such as B's for AAA1111, are not counted.
  EXPECT_EQ(json::parse(call("GET", "/collect", "", op).body).size(), 5u);

  // Credentials are kept as hashes only, and never logged.
  service.stop(SIGTERM, 10s);
  // The service has been stopped by now, so it writes no more to either file. The database is
  // searched as raw bytes, so the check does not depend on which table or column a token might be
  // in.
  const std::string stored = readFile(db());
  const std::string log = readFile(dir.path() / "service.log");
  for (const auto& token : {a, b, std::string(kOperator)}) {
    EXPECT_EQ(stored.find(token), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
  }
}

TEST_F(Access, PagesFromOtherSitesAndOtherHostNamesAreRefused) {
  const std::string a = signUp();
  Headers crossOrigin = bearer(a);
  crossOrigin["Origin"] = "http://evil.example";
  // The token is valid and AAA1111 belongs to nobody here, so without the foreign Origin this post
  // would be allowed; the 403 comes from that header.
  EXPECT_EQ(call("POST", "/collect", R"({"user":"AAA1111"})", crossOrigin).status, 403);
  Headers crossSite = bearer(kOperator);
  // Browsers set this header themselves and page scripts cannot change it. The operator may write
  // this path, as the next request shows, so the 403 is again the header's doing.
  crossSite["Sec-Fetch-Site"] = "cross-site";
  EXPECT_EQ(call("PUT", "/users/X.json", "1", crossSite).status, 403);
  // A page served by the service itself may write.
  Headers sameOrigin = bearer(kOperator);
  sameOrigin["Origin"] = "http://127.0.0.1:" + std::to_string(service.port());
  EXPECT_EQ(call("PUT", "/users/X.json", "1", sameOrigin).status, 200);
  // A name that resolves here but is not the service's (DNS rebinding) reaches nothing, not even a read.
  EXPECT_EQ(
      call("GET", "/qel_ws.php", "", {{"Host", "evil.example:" + std::to_string(service.port())}}).status,
      421);
  EXPECT_EQ(call("GET", "/qel_ws.php", "", {{"Host", "localhost:" + std::to_string(service.port())}}).status,
            200);
}

TEST_F(Access, TheExportAndTreeReadsArePagedWithACursor) {
  const Headers op = bearer(kOperator);
  std::string lines;
  // One JSON object per line makes a single batch. The values 0 to 24 number the events, so a
  // lost, doubled or reordered one shows up in the comparison below.
  for (int i = 0; i < 25; ++i) lines += json{{"user", "P"}, {"param", "STAGE"}, {"value", i}}.dump() + "\n";
  ASSERT_EQ(call("POST", "/collect", lines, op).status, 200);
  json users = json::object();
  for (int i = 0; i < 23; ++i) users["U" + std::to_string(100 + i)] = {{"stage", i}, {"name", "n"}};
  ASSERT_EQ(call("PUT", "/users.json", users.dump(), op).status, 200);

  // Follows the "next" links until there is none; each page's body, in order.
  httplib::Client http("127.0.0.1", service.port());
  http.set_default_headers({{"Authorization", std::string("Bearer ") + kOperator}});
  // Reads the first path, then goes wherever the Link header points. A failed request records a
  // failure and returns the pages read so far.
  auto pages = [&](std::string path) {
    std::vector<json> out;
    // The guard ends the loop after 100 pages should a cursor fail to advance.
    for (int guard = 0; guard < 100 && !path.empty(); ++guard) {
      const auto r = http.Get(path);
      if (!r || r->status != 200) {
        ADD_FAILURE() << path << ": " << (r ? r->body : "no answer");
        break;
      }
      out.push_back(json::parse(r->body, nullptr, false));
      // Cleared before the header is read: an answer without a next link leaves the path empty,
      // which ends the loop.
      path.clear();
      const std::string link = r->get_header_value("Link");
      std::smatch m;
      if (std::regex_search(link, m, std::regex("<([^>]+)>; rel=\"next\""))) path = m[1];
    }
    return out;
  };

  const auto eventPages = pages("/collect?limit=10");
  ASSERT_EQ(eventPages.size(), 3u);
  std::vector<int> values;
  for (const auto& page : eventPages) {
    for (const auto& e : page) values.push_back(e["value"]);
  }
  std::vector<int> expected(25);
  for (int i = 0; i < 25; ++i) expected[i] = i;
  EXPECT_EQ(values, expected);

  json composed = json::object();
  const auto treePages = pages("/users.json?limit=7");
  // Pages count leaves, not users: 23 users with two leaves each make 46, so there are six pages
  // of 7 and a last one of 4.
  EXPECT_EQ(treePages.size(), 7u);  // 46 leaves
  for (const auto& page : treePages) {
    // Seven is odd and a user has two leaves, so a page can end between a user's stage and name.
    // update() merges the halves, where an assignment would drop the first.
    for (const auto& [name, node] : page.items()) composed[name].update(node);
  }
  EXPECT_EQ(composed, users);

  // A bad limit or cursor is an error; it is not silently replaced by a default or by the first
  // page.
  EXPECT_EQ(call("GET", "/collect?limit=0", "", op).status, 400);
  EXPECT_EQ(call("GET", "/collect?limit=ten", "", op).status, 400);
  EXPECT_EQ(call("GET", "/collect?after=x", "", op).status, 400);
}

TEST_F(Access, ABatchIdIsEachCallersOwn) {
  const Headers a = bearer(signUp());
  const Headers b = bearer(signUp());
  const Headers op = bearer(kOperator);
  ASSERT_EQ(call("PUT", "/users/AAA1111.json", "{}", a).status, 200);
  ASSERT_EQ(call("PUT", "/users/BBB2222.json", "{}", b).status, 200);
  auto batch = [&](const Headers& who, const std::string& player) {
    Headers h = who;
    // The same key for three callers: a service that looked up the key alone would take B's batch
    // for a repeat of A's and lose it.
    h["Idempotency-Key"] = "outbox-1";
    const HttpResponse r =
        call("POST", "/collect", json{{"user", player}, {"param", "STAGE"}, {"value", 1}}.dump(), h);
    EXPECT_EQ(r.status, 200) << r.body;
    return json::parse(r.body, nullptr, false);
  };
  // Two installations that happen to number their batches alike each get theirs stored.
  EXPECT_EQ(batch(a, "AAA1111"), (json{{"stored", 1}}));
  EXPECT_EQ(batch(b, "BBB2222"), (json{{"stored", 1}}));
  EXPECT_EQ(batch(op, "CCC3333"), (json{{"stored", 1}}));
  // Each one's own batch sent again is stored once.
  EXPECT_EQ(batch(a, "AAA1111"), (json{{"stored", 1}, {"repeated", true}}));
  EXPECT_EQ(batch(b, "BBB2222"), (json{{"stored", 1}, {"repeated", true}}));
  EXPECT_EQ(batch(op, "CCC3333"), (json{{"stored", 1}, {"repeated", true}}));
  // Six posts went in and three events are stored; the repeats were answered with 200 but added
  // nothing.
  EXPECT_EQ(json::parse(call("GET", "/collect", "", op).body).size(), 3u);
}

TEST(AccessLimits, SignUpsFromOneAddressAreLimitedAndToldWhenToTryAgain) {
  TempDir dir;
  for (const bool limited : {true, false}) {
    SCOPED_TRACE(limited ? "two a minute" : "no limit");
    ServiceProcess service;
    std::string error;
    // Zero switches the limit off; read as a plain number it would refuse the first sign-up.
    ASSERT_TRUE(service.start({"--port", "0", "--signups-per-minute", limited ? "2" : "0"},
                              dir.path() / "service.log", {{"VANTRY_SERVICE_TOKEN", kOperator}}, error))
        << error;
    httplib::Client http("127.0.0.1", service.port());
    std::vector<std::string> tokens;
    const int tries = limited ? 2 : 40;  // past the default of 30
    for (int i = 0; i < tries; ++i) {
      const auto r = http.Post("/signup");
      ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
      tokens.push_back(json::parse(r->body).at("token"));
    }
    if (!limited) continue;
    const auto refused = http.Post("/signup");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_NE(refused->body.find("too many sign-ups"), std::string::npos) << refused->body;
    // atoi gives 0 for a missing or unreadable header, which the lower bound catches. The upper
    // bound follows from a limit counted per minute.
    const int wait = std::atoi(refused->get_header_value("Retry-After").c_str());
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 60);
    // What the credentials already given may do is untouched, and so are the other routes.
    http.set_default_headers({{"Authorization", "Bearer " + tokens[0]}});
    EXPECT_EQ(http.Put("/users/AAA1111.json", "{}", "application/json")->status, 200);
    EXPECT_EQ(http.Get("/qel_ws.php")->status, 200);
  }
}

TEST(AccessLimits, CredentialsNeverBoundAreRemovedAfterTheirAge) {
  const auto storage = service::openStorage(":memory:");
  // A fixed time makes the ages exact. Thirty days are 2592000 seconds, so the limit falls at
  // 1797408000; the 31-day credential at 1797321600 is older and the 29-day one at 1797494400 is
  // younger.
  const std::time_t now = 1800000000;
  const auto daysAgo = [&](int days) { return service::utcText(now - days * 86400LL); };
  storage->write([&](service::Sql& sql) {
    for (const auto& [credential, player, created] :
         std::vector<std::tuple<std::string, service::SqlValue, std::string>>{
             {"young", std::nullopt, daysAgo(29)},
             {"old", std::nullopt, daysAgo(31)},
             {"old but bound", "AAA1111", daysAgo(400)}})
      sql.run("INSERT INTO installs (credential, player, created) VALUES ($1, $2, $3)",
              {credential, player, created});
  });
  auto left = [&] {
    std::vector<std::string> out;
    storage->read([&](service::Sql& sql) {
      for (const auto& row : sql.query("SELECT credential FROM installs ORDER BY credential"))
        out.push_back(row[0].value_or(""));
    });
    return out;
  };
  // An age of 0 days turns removal off; taken as a real age it would delete both unbound
  // credentials.
  EXPECT_EQ(service::removeUnboundInstalls(*storage, 0, now), 0);
  EXPECT_EQ(left().size(), 3u);
  // One is removed: young is under the age, and the bound one stays although it is 400 days old,
  // since a player depends on it.
  EXPECT_EQ(service::removeUnboundInstalls(*storage, 30, now), 1);
  EXPECT_EQ(left(), (std::vector<std::string>{"old but bound", "young"}));
}

}  // namespace
