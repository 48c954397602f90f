// The whole game, headless, against the real companion service on loopback: the REST tree, the
// web-service lookup and the geolocation lookup all go to it.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "TelemetryFixture.h"
#include "support/TestGame.h"

namespace {

using nlohmann::json;
using telemetrytest::CompanionService;
using telemetrytest::DatabaseSwitches;
using telemetrytest::SilentPort;
using testing_support::TestGame;
using Clock = std::chrono::steady_clock;

json serviceConfig(const json& location) {
  return {{"minVersion", 5},
          {"gameLink", "https://store.example/quorble"},
          {"serverDatetime", "20250307 1432"},
          {"location", location}};
}

const json kBrazil = {{"country", "Brazil"}, {"countryCode", "BR"}, {"city", "Recife"},
                      {"regionName", "Pernambuco"}, {"region", "PE"}, {"lat", -8.05}, {"lon", "-34.9"}};

app::AppOptions gameOptions(const CompanionService& service) {
  app::AppOptions o = testing_support::testOptions();
  o.offline = false;
  o.treeUrl = service.url("");
  o.datetimeUrl = service.url("/qel_ws.php");
  o.locationUrl = service.url("/json");
  return o;
}

int logged(TestGame& g, const std::string& line) {
  int n = 0;
  for (const auto& l : g.world().log().lines()) n += l == line ? 1 : 0;
  return n;
}

// Steps the game a frame at a time, with a pause for the network, until `done` or the game time runs out.
bool runUntil(TestGame& g, const std::function<bool()>& done, double gameSeconds) {
  const double until = g.world().time() + gameSeconds;
  while (g.world().time() < until) {
    if (done()) return true;
    g.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// What the consent panel does with an answer (the menu starts both clients through it).
void answerConsent(TestGame& g, bool yes) {
  g.world().makeCurrent();
  ASSERT_NE(game::FirebaseController::instance(), nullptr);
  ASSERT_NE(game::FbDatabase::instance(), nullptr);
  game::FirebaseController::instance()->StartFirebase(yes);
  game::FbDatabase::instance()->StartFirebaseDatabase();
}

// Boots into the menu and answers the consent question.
void startInMenu(TestGame& g) {
  g.step(2);
  ASSERT_EQ(g.world().sceneName(), "Splash");
  answerConsent(g, true);
}

std::vector<std::string> keys(const json& j) {
  std::vector<std::string> out;
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CompanionService, FirstRunWithWritingEnabledThenALaterStage) {
  DatabaseSwitches writing(false, true);
  CompanionService service(serviceConfig(kBrazil));
  ASSERT_TRUE(service.running()) << service.error();
  TestGame g(gameOptions(service));
  startInMenu(g);
  ASSERT_TRUE(runUntil(g, [&] { return logged(g, "Saving Complete!") == 1; }, 100));

  const std::string id = g.prefs().getString("FIREBASEUSERID");
  ASSERT_TRUE(std::regex_match(id, std::regex("[A-Z]{3}[0-9]{4}"))) << id;
  // Writes are not awaited: give the service a moment to take them.
  json tree;
  ASSERT_TRUE(runUntil(g, [&] {
    tree = service.node("");
    return tree.contains("users") && tree["users"].contains(id) && tree["users"][id].size() == 12 &&
           tree.contains("countries") && tree.contains("online") && tree.contains("userByLevel");
  }, 10)) << tree.dump();

  EXPECT_EQ(keys(tree), (std::vector<std::string>{"countries", "online", "userByLevel", "users"}));
  const json& user = tree["users"][id];
  EXPECT_EQ(keys(user), (std::vector<std::string>{"Ads", "ClicksLinks", "Dates", "Location", "TimeGame", "Trovary",
                                                  "daysPlaying", "stage", "timeGame", "totalCoins", "totalGems",
                                                  "version"}));
  EXPECT_EQ(user["stage"], 1);
  EXPECT_EQ(user["version"], VANTRY_VERSION);
  EXPECT_EQ(user["Location"]["country"], "Brazil/BR");
  EXPECT_EQ(user["Dates"]["date_last"], "07/03/2025 14:32");
  EXPECT_EQ(tree["userByLevel"], json({{"1", {{id, {{"date_last", "07/03/2025 14:32"}, {"daysPlaying", user["daysPlaying"]}}}}}}));
  EXPECT_EQ(tree["online"], json({{"20250307", {{"14:30", {{id, user["Location"]}}}}}}));
  EXPECT_EQ(tree["countries"], json({{"Brazil-BR", {{"country", "Brazil-BR"}}}}));

  // Stage 5 with stages up to 2 already cleared: the entries of 3 and 4 go, 5 is written.
  for (const char* stage : {"3", "4"}) {
    g.world().services().tree->set(platform::TreePath().child("userByLevel").child(stage).child(id),
                                   R"({"date_last":"old","daysPlaying":1})");
  }
  g.prefs().setInt("STAGE", 5);
  g.prefs().setInt("LASTSTAGEDELETED", 2);
  ASSERT_TRUE(runUntil(g, [&] { return service.node("userByLevel/4/" + id).is_object(); }, 10));
  g.world().makeCurrent();
  game::FbDatabase::instance()->Save();
  ASSERT_TRUE(runUntil(g, [&] { return logged(g, "Saving Complete!") == 2; }, 10));
  ASSERT_TRUE(runUntil(g, [&] {
    tree = service.node("");
    return tree["userByLevel"].contains("5") && !tree["userByLevel"].contains("3") &&
           !tree["userByLevel"].contains("4");
  }, 10)) << tree.dump();
  EXPECT_EQ(keys(tree["userByLevel"]), (std::vector<std::string>{"1", "5"}));
  EXPECT_EQ(g.prefs().getInt("LASTSTAGEDELETED"), 4);
  EXPECT_EQ(tree["users"][id]["stage"], 5);
  EXPECT_EQ(service.requests("GET /qel_ws.php"), 1) << "the second save skips the lookups";
  EXPECT_EQ(service.requests("GET /json"), 1);
}

TEST(CompanionService, InitialSwitchesWriteNothingButFillTheGameManager) {
  DatabaseSwitches initial(true, false);
  CompanionService service(serviceConfig(kBrazil));
  ASSERT_TRUE(service.running()) << service.error();
  TestGame g(gameOptions(service));
  startInMenu(g);
  ASSERT_TRUE(runUntil(g, [&] { return logged(g, "Saving Complete!") == 1; }, 100));
  g.world().makeCurrent();
  game::FbDatabase::instance()->Save();
  g.step(30);

  EXPECT_EQ(g.prefs().getString("FIREBASEUSERID"), "AAA0000");
  auto* gm = game::GameManager::instance();
  EXPECT_EQ(gm->date, "20250307");
  EXPECT_EQ(gm->dateTimeRealFormatted, "07/03/2025 14:32");
  EXPECT_EQ(gm->country, "Brazil");
  EXPECT_EQ(gm->countryFormatted, "Brazil/BR");
  EXPECT_EQ(gm->minVersion, 5);
  EXPECT_EQ(g.prefs().getString("DATE_LAST"), "07/03/2025 14:32");
  EXPECT_EQ(service.requests("PUT"), 0);
  EXPECT_EQ(service.requests("DELETE"), 0);
  EXPECT_TRUE(service.node("").empty() || service.node("").is_null()) << service.node("").dump();
}

TEST(CompanionService, AGeolocatedCountryWithSlashesAndDotsIsOneEscapedNode) {
  DatabaseSwitches writing(false, true);
  json location = kBrazil;
  location["country"] = "../../users";
  location["countryCode"] = "a/b";
  CompanionService service(serviceConfig(location));
  ASSERT_TRUE(service.running()) << service.error();
  TestGame g(gameOptions(service));
  startInMenu(g);
  ASSERT_TRUE(runUntil(g, [&] { return logged(g, "Saving Complete!") == 1; }, 100));
  json tree;
  ASSERT_TRUE(runUntil(g, [&] {
    tree = service.node("");
    return tree.contains("countries") && tree.contains("userByLevel") && tree.contains("users");
  }, 10)) << tree.dump();

  const std::string id = g.prefs().getString("FIREBASEUSERID");
  EXPECT_EQ(keys(tree), (std::vector<std::string>{"countries", "online", "userByLevel", "users"}));
  EXPECT_EQ(keys(tree["countries"]), std::vector<std::string>{platform::TreePath::escapeName("../../users-a/b")});
  EXPECT_EQ(keys(tree["users"]), std::vector<std::string>{id});
  EXPECT_EQ(tree["users"][id]["Location"]["country"], "../../users/a/b");
}

TEST(CompanionService, QuittingDoesNotWaitForALookupInFlight) {
  SilentPort silent;
  CompanionService service(serviceConfig(kBrazil));
  ASSERT_TRUE(service.running()) << service.error();
  app::AppOptions o = gameOptions(service);
  o.datetimeUrl = silent.url("/qel_ws.php");
  auto g = std::make_unique<TestGame>(o);
  startInMenu(*g);
  g->step(60);  // the lookup is out and the chain is waiting for it

  const auto before = Clock::now();
  g->app().quit();
  g.reset();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
  // The silent service would hold the request until the client's 10 s timeout.
  EXPECT_LT(took.count(), 5000) << "quitting waited " << took.count() << " ms";
}

}  // namespace
