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

// What the service answers with; only the location varies between tests. The server's time has no
// separators: "20250307 1432" is expected as "07/03/2025 14:32" in the records and under
// "20250307" and "14:30" in the online branch.
json serviceConfig(const json& location) {
  return {{"minVersion", 5},
          {"gameLink", "https://store.example/quorble"},
          {"serverDatetime", "20250307 1432"},
          {"location", location}};
}

// The latitude is a number and the longitude a text, so the lookup is exercised with both kinds of
// value.
const json kBrazil = {
    {"country", "Brazil"}, {"countryCode", "BR"}, {"city", "Recife"}, {"regionName", "Pernambuco"},
    {"region", "PE"},      {"lat", -8.05},        {"lon", "-34.9"}};

// Starts from the usual test options, puts the network back on and points all three addresses at
// the loopback service, so that no lookup leaves the machine.
app::AppOptions gameOptions(const CompanionService& service) {
  app::AppOptions o = testing_support::testOptions();
  o.offline = false;
  o.treeUrl = service.url("");
  o.datetimeUrl = service.url("/qel_ws.php");
  o.locationUrl = service.url("/json");
  return o;
}

// Counts whole-line matches over the entire log. The count is a running total, which is why tests
// wait for 2 or 3 after a later save.
int logged(TestGame& g, const std::string& line) {
  int n = 0;
  for (const auto& l : g.world().log().lines()) n += l == line ? 1 : 0;
  return n;
}

// Steps the game a frame at a time, with a pause for the network, until `done` or the game time runs out.
bool runUntil(TestGame& g, const std::function<bool()>& done, double gameSeconds) {
  // The limit is in game time, so it bounds the number of frames; real time passes only through
  // the work of each frame and the 1 ms sleep.
  const double until = g.world().time() + gameSeconds;
  while (g.world().time() < until) {
    if (done()) return true;
    g.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last look, so that a condition met by the final frame still counts.
  return done();
}

// Waits for something on the service's side (writes the game has sent landing), polling the
// game's network without advancing its clock; false when it does not happen within `limit`.
bool awaitService(TestGame& g, const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    g.world().services().http->poll();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Boots into the menu and answers its consent question, which starts both clients.
void startInMenu(TestGame& g, bool yes = true) {
  // Two frames take the game from "Loading" into "Splash", where the consent buttons are. The
  // function returns void because the ASSERT macros can only be used in such a function.
  g.step(2);
  ASSERT_EQ(g.world().sceneName(), "Splash");
  const std::string button = yes ? "ButtonGDPRYes" : "ButtonGDPRNo";
  ASSERT_EQ(g.press(button), button);
  g.world().makeCurrent();
}

// Counts by name instead of using a lookup, so that a second panel would show as 2.
int panels(TestGame& g) {
  int n = 0;
  g.world().forEachObject(false, [&](engine::GameObject& o) { n += o.name == "PanelNewVersion" ? 1 : 0; });
  return n;
}

// Sorted, so that comparisons do not depend on member order. Anything but an object, such as null,
// gives an empty list.
std::vector<std::string> keys(const json& j) {
  std::vector<std::string> out;
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CompanionService, FirstRunWithWritingEnabledThenALaterStage) {
  DatabaseSwitches writing(false, true);
  // With an operator token set, the game's writes get through only with the credential it signs up for.
  CompanionService service(serviceConfig(kBrazil), "operator-secret");
  ASSERT_TRUE(service.running()) << service.error();
  TestGame g(gameOptions(service));
  startInMenu(g);
  ASSERT_TRUE(runUntil(
      g, [&] { return logged(g, "Saving Complete!") == 1; }, 100));

  const std::string id = g.prefs().getString("FIREBASEUSERID");
  ASSERT_TRUE(std::regex_match(id, std::regex("[A-Z]{3}[0-9]{4}"))) << id;
  // Writes are not awaited: wait until the service has them.
  json tree;
  ASSERT_TRUE(awaitService(g,
                           [&] {
                             tree = service.node("");
                             return tree.contains("users") && tree["users"].contains(id) &&
                                    tree["users"][id].size() == 12 && tree.contains("countries") &&
                                    tree.contains("online") && tree.contains("userByLevel");
                           }))
      << tree.dump() << service.log();
  EXPECT_EQ(service.requests("POST /signup"), 1);
  const auto credentials = std::filesystem::path(g.dataDir()) / "service-credentials.json";
  ASSERT_TRUE(std::filesystem::exists(credentials));
  EXPECT_EQ(std::filesystem::status(credentials).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(service.log().find(json::parse(telemetrytest::readFile(credentials)).begin()->get<std::string>()),
            std::string::npos);

  EXPECT_EQ(keys(tree), (std::vector<std::string>{"countries", "online", "userByLevel", "users"}));
  const json& user = tree["users"][id];
  EXPECT_EQ(keys(user), (std::vector<std::string>{"Ads", "ClicksLinks", "Dates", "Location", "TimeGame",
                                                  "Trovary", "daysPlaying", "stage", "timeGame", "totalCoins",
                                                  "totalGems", "version"}));
  EXPECT_EQ(user["stage"], 1);
  EXPECT_EQ(user["version"], VANTRY_VERSION);
  EXPECT_EQ(user["Location"]["country"], "Brazil/BR");
  EXPECT_EQ(user["Dates"]["date_last"], "07/03/2025 14:32");
  EXPECT_EQ(tree["userByLevel"],
            json({{"1", {{id, {{"date_last", "07/03/2025 14:32"}, {"daysPlaying", user["daysPlaying"]}}}}}}));
  EXPECT_EQ(tree["online"], json({{"20250307", {{"14:30", {{id, user["Location"]}}}}}}));
  EXPECT_EQ(tree["countries"], json({{"Brazil-BR", {{"country", "Brazil-BR"}}}}));

  // Stage 5 with stages up to 2 already cleared: the entries of 3 and 4 go, 5 is written.
  for (const char* stage : {"3", "4"}) {
    g.world().services().tree->set(platform::TreePath().child("userByLevel").child(stage).child(id),
                                   R"({"date_last":"old","daysPlaying":1})");
  }
  g.prefs().setInt("STAGE", 5);
  g.prefs().setInt("LASTSTAGEDELETED", 2);
  ASSERT_TRUE(awaitService(g, [&] { return service.node("userByLevel/4/" + id).is_object(); }));
  game::FbDatabase::instance()->Save();
  ASSERT_TRUE(runUntil(
      g, [&] { return logged(g, "Saving Complete!") == 2; }, 10));
  ASSERT_TRUE(awaitService(g, [&] {
    tree = service.node("");
    return tree["userByLevel"].contains("5") && !tree["userByLevel"].contains("3") &&
           !tree["userByLevel"].contains("4");
  })) << tree.dump();
  EXPECT_EQ(keys(tree["userByLevel"]), (std::vector<std::string>{"1", "5"}));
  EXPECT_EQ(g.prefs().getInt("LASTSTAGEDELETED"), 4);
  EXPECT_EQ(tree["users"][id]["stage"], 5);
  EXPECT_EQ(service.requests("GET /qel_ws.php"), 1) << "the second save skips the lookups";
  EXPECT_EQ(service.requests("GET /json"), 1);
  // Every write the game made was its own player's and was taken.
  EXPECT_EQ(service.log().find(" 403 "), std::string::npos) << service.log();
  EXPECT_EQ(service.log().find(" 401 "), std::string::npos) << service.log();
}

TEST(CompanionService, InitialSwitchesWriteNothingButFillTheGameManager) {
  // The opposite pair: the fixed id AAA0000 is stored and nothing is sent to the tree, while the
  // lookups still run.
  DatabaseSwitches initial(true, false);
  CompanionService service(serviceConfig(kBrazil));
  ASSERT_TRUE(service.running()) << service.error();
  TestGame g(gameOptions(service));
  startInMenu(g);
  ASSERT_TRUE(runUntil(
      g, [&] { return logged(g, "Saving Complete!") == 1; }, 100));
  // A second save, to show that a later one writes nothing either.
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
  // Counting requests also catches a write that was removed again, which the final look at the
  // tree would miss.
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
  ASSERT_TRUE(runUntil(
      g, [&] { return logged(g, "Saving Complete!") == 1; }, 100));
  json tree;
  ASSERT_TRUE(awaitService(g, [&] {
    tree = service.node("");
    return tree.contains("countries") && tree.contains("userByLevel") && tree.contains("users");
  })) << tree.dump();

  const std::string id = g.prefs().getString("FIREBASEUSERID");
  EXPECT_EQ(keys(tree), (std::vector<std::string>{"countries", "online", "userByLevel", "users"}));
  EXPECT_EQ(keys(tree["countries"]),
            std::vector<std::string>{platform::TreePath::escapeName("../../users-a/b")});
  EXPECT_EQ(keys(tree["users"]), std::vector<std::string>{id});
  EXPECT_EQ(tree["users"][id]["Location"]["country"], "../../users/a/b");
}

TEST(CompanionService, AnOlderInstallationSeesTheNewVersionPanelOncePerRun) {
  CompanionService service(serviceConfig(kBrazil));  // announces version 5; the menu stores 4
  ASSERT_TRUE(service.running()) << service.error();
  TestGame g(gameOptions(service));
  startInMenu(g);
  ASSERT_TRUE(runUntil(
      g, [&] { return logged(g, "Saving Complete!") == 1; }, 100));
  EXPECT_EQ(g.prefs().getInt("VERSION_UPG"), 4);
  EXPECT_EQ(game::GameManager::instance()->minVersion, 5);
  EXPECT_EQ(panels(g), 1);
  ASSERT_NE(g.findAny("PanelNewVersion"), nullptr);

  // Saves later in the run, and the menu's own restart of the clients when it loads again,
  // make no second panel (the first went with the old menu scene).
  game::FbDatabase::instance()->Save();
  ASSERT_TRUE(runUntil(
      g, [&] { return logged(g, "Saving Complete!") == 2; }, 20));
  EXPECT_EQ(panels(g), 1);
  ASSERT_TRUE(g.load("Splash"));
  ASSERT_TRUE(runUntil(
      g, [&] { return logged(g, "Saving Complete!") == 3; }, 20));
  // The reload destroyed the menu that held the panel, and the finished third save did not bring
  // it back.
  EXPECT_EQ(panels(g), 0);
}

TEST(CompanionService, NoNewVersionPanelOffline) {
  CompanionService service(serviceConfig(kBrazil));
  ASSERT_TRUE(service.running()) << service.error();
  app::AppOptions o = gameOptions(service);
  // The service is running and its addresses are set, so the absence of requests comes from the
  // offline option alone.
  o.offline = true;
  TestGame g(o);
  startInMenu(g);
  g.step(60 * 5);
  EXPECT_EQ(logged(g, "Internet Offline!"), 1);
  EXPECT_EQ(panels(g), 0);
  EXPECT_EQ(service.requests("GET /qel_ws.php"), 0);
}

TEST(CompanionService, DeclinedConsentKeepsTheAnalyticsFileEmpty) {
  CompanionService service(serviceConfig(kBrazil));
  ASSERT_TRUE(service.running()) << service.error();
  TestGame g(gameOptions(service));
  // Gives the routine a counter to report, so that an empty file is not just a lack of data.
  g.prefs().setInt("STAGE", 3);
  startInMenu(g, false);
  EXPECT_EQ(g.prefs().getString("GDPR"), "1");
  EXPECT_FALSE(g.world().services().analytics->collectionEnabled());
  ASSERT_TRUE(runUntil(
      g, [&] { return logged(g, "Saving Complete!") == 1; }, 100))
      << "saves still run";
  // The menu and the play scene report the counters; with collection off none is kept.
  g.world().instance<game::FirebaseController>()->StartFirebase(false);
  // A routine runs on a component, so the test makes one of its own to stand for the menu or the
  // play scene.
  auto& caller = g.world().createObject("Caller").addComponent<engine::Component>();
  caller.startRoutine(game::FirebaseController::instance()->SetFirebaseEvents());
  g.step(2);
  const auto file = std::filesystem::path(g.dataDir()) / "analytics.jsonl";
  EXPECT_TRUE(!std::filesystem::exists(file) || telemetrytest::readFile(file).empty())
      << telemetrytest::readFile(file);
}

// Before any answer nothing leaves the game; after a no, only the server-time and version lookup
// the game needs, never the location, a record or an event, and the log says collection is off.
TEST(CompanionService, NoMeansNoLocationNoRecordsNoEvents) {
  DatabaseSwitches writing(false, true);
  CompanionService service(serviceConfig(kBrazil));
  ASSERT_TRUE(service.running()) << service.error();
  app::AppOptions o = gameOptions(service);
  o.collectorUrl = service.url("/collect");
  TestGame g(o);
  g.prefs().setInt("STAGE", 3);
  g.step(2);
  ASSERT_EQ(g.world().sceneName(), "Splash");
  g.advance(5);
  auto sent = [&] {
    return service.requests("GET") + service.requests("PUT") + service.requests("POST") +
           service.requests("DELETE");
  };
  EXPECT_EQ(sent(), 0) << "nothing before the answer";

  ASSERT_EQ(g.press("ButtonGDPRNo"), "ButtonGDPRNo");
  g.world().makeCurrent();
  ASSERT_TRUE(runUntil(
      g, [&] { return logged(g, "Saving Complete!") == 1; }, 100));
  ASSERT_TRUE(g.load("Gameplay"));  // the play scene reports and saves too
  g.advance(3);
  EXPECT_EQ(service.requests("GET /qel_ws.php"), 1);
  EXPECT_EQ(service.requests("GET /json"), 0);
  EXPECT_EQ(sent(), 1) << "only the server-time lookup";
  EXPECT_EQ(logged(g, "Enabling data collection."), 0);
  EXPECT_EQ(logged(g, "Data collection stays off: the player said no."), 1);
  EXPECT_EQ(logged(g, "Location not looked up: the player has not agreed to data collection"), 1);
  EXPECT_TRUE(game::GameManager::instance()->country.empty());
}

TEST(CompanionService, QuittingDoesNotWaitForALookupInFlight) {
  SilentPort silent;
  CompanionService service(serviceConfig(kBrazil));
  ASSERT_TRUE(service.running()) << service.error();
  app::AppOptions o = gameOptions(service);
  o.datetimeUrl = silent.url("/qel_ws.php");
  // Held by pointer so that the game can be destroyed inside the measured stretch: both quit and
  // the teardown count.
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
