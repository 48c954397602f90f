// The save chain against web services on loopback, with the embedded tree.
#include <gtest/gtest.h>

#include <regex>

#include "TelemetryFixture.h"
#include "platform/services/TreeDatabase.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using telemetrytest::Answer;
using telemetrytest::FakeWeb;
using telemetrytest::SilentPort;
using telemetrytest::TelemetryWorld;

// The first field holds day and time parted by a space; the tests expect it back as "07/03/2025
// 14:32", as the day "20250307" and as the slot "14:30". The version 5 ends up in `minVersion`.
// Several tests spell these results out as literals, so a change here has to be followed there.
const char* const kServerTime =
    R"({"qel_serverDatetime":"20250307 1432","vantry_bundleVersion":5,"gameLink":"https://store.example/quorble"})";
// The country begins with a space that must be gone by the time it is stored as "Brazil". `lat` is
// a JSON number and `lon` a string, yet both are expected as text in the player's Location.
const char* const kLocation =
    R"({"country":" Brazil","countryCode":"BR","city":"Recife","regionName":"Pernambuco","region":"PE",)"
    R"("lat":-8.05,"lon":"-34.9","query":"127.0.0.1"})";
// Logged when the records part of a chain gets to its end, so waiting for it means the whole chain
// ran, and a count of 0 after enough time means the chain stopped early.
const char* const kSaved = "Saving Complete!";

// The chain waits 60 tries for the server time and 30 for the location, one game second apart.
constexpr double kWholeChain = 100;

// A test starts a world, answers the consent question to set off the first chain, then runs frames
// until a log line or a state shows how far it got. `web` outlives the worlds a test body makes,
// and its hit counts run on from one world to the next, so a test with several worlds must compare
// against a count taken beforehand.
class SaveChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    web.answer("/qel_ws.php", {200, kServerTime});
    web.answer("/json", {200, kLocation});
  }
  // The defaults, testing off and execSave on, are the one pair of switches under which the tree
  // is written; the other three pairs fill the game manager but leave the tree empty.
  std::unique_ptr<TelemetryWorld> makeWorld(bool testing = false, bool execSave = true) {
    TelemetryWorld::Options o;
    o.testing = testing;
    o.execSave = execSave;
    o.datetimeUrl = web.url("/qel_ws.php");
    o.locationUrl = web.url("/json");
    return std::make_unique<TelemetryWorld>(o);
  }
  FakeWeb web;
};

// Keys come back in the order the object holds them, since `ordered_json` keeps insertion order
// and nothing is sorted here. Comparisons with the result therefore pin the order of the nodes as
// well as their names.
std::vector<std::string> keys(const ordered_json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

TEST_F(SaveChainTest, FirstRunWithWritingEnabledStoresTheRecordsAndTheLists) {
  auto w = makeWorld();
  w->answerConsent(true);
  ASSERT_TRUE(w->runUntilLogged(kSaved, kWholeChain));

  // The world starts without a stored id, so the chain has to make one: three capitals and four
  // digits. The preferences, the database client and the Firebase controller must all agree on it,
  // because it names the player's nodes in the tree.
  const std::string id = w->prefs->getString("FIREBASEUSERID");
  EXPECT_TRUE(std::regex_match(id, std::regex("[A-Z]{3}[0-9]{4}"))) << id;
  EXPECT_EQ(w->db->userId, id);
  EXPECT_EQ(w->fc->userId, id);

  // The game manager took the lookups.
  EXPECT_EQ(w->gm->serverDatetime, "20250307 1432");
  EXPECT_EQ(w->gm->date, "20250307");
  // The hour is cut down to a half-hour slot, 14:32 becoming 14:30, and that slot is the level
  // under the day in the `online` list checked below.
  EXPECT_EQ(w->gm->hour, "14:30");
  EXPECT_EQ(w->gm->dateFormatted, "07/03/2025");
  EXPECT_EQ(w->gm->dateTimeRealFormatted, "07/03/2025 14:32");
  EXPECT_EQ(w->gm->minVersion, 5);
  EXPECT_EQ(w->gm->gameLink, "https://store.example/quorble");
  EXPECT_EQ(w->gm->country, "Brazil");
  EXPECT_EQ(w->gm->countryFormatted, "Brazil/BR");
  EXPECT_EQ(w->gm->lat, "-8.05");
  EXPECT_EQ(w->prefs->getString("DATE_LAST"), "07/03/2025 14:32");
  // A first access takes the server's date as its first day, once the records went out.
  EXPECT_EQ(w->prefs->getString("DATE_FIRST"), "07/03/2025 14:32");
  EXPECT_FALSE(w->gm->isFirstAccess);
  EXPECT_EQ(w->logged("GameManager.instance.MinVersion=5"), 1);

  const ordered_json tree = w->wholeTree();
  EXPECT_EQ(keys(tree), (std::vector<std::string>{"online", "countries", "users", "userByLevel"}));
  const ordered_json& user = tree["users"][id];
  EXPECT_EQ(keys(user), (std::vector<std::string>{"stage", "daysPlaying", "totalCoins", "totalGems",
                                                  "timeGame", "version", "TimeGame", "Dates", "Ads",
                                                  "ClicksLinks", "Trovary", "Location"}));
  EXPECT_EQ(user["stage"], 1);
  EXPECT_EQ(user["daysPlaying"], 7);  // device date 1 March at launch, server date 7 March
  EXPECT_EQ(user["timeGame"], "00:00:00");
  EXPECT_EQ(user["version"], "4.0.0");
  // The record still carries the device's first day, 01/03/2025, although the preference already
  // reads 07/03/2025: the preference is replaced after the record is sent. Swapping those steps
  // would change this text. Comparing dumps also checks key order and that the counts are numbers.
  EXPECT_EQ(user["Dates"].dump(),
            R"({"date_first":"01/03/2025","date_last":"07/03/2025 14:32","daysPlaying":7,"playedCount":0})");
  EXPECT_EQ(user["ClicksLinks"]["gdpr"], "Yes");
  EXPECT_EQ(
      user["Location"].dump(),
      R"({"country":"Brazil/BR","city":"Recife","region":"Pernambuco/PE","lat":"-8.05","lon":"-34.9"})");
  EXPECT_EQ(tree["userByLevel"].dump(),
            ordered_json({{"1", {{id, {{"date_last", "07/03/2025 14:32"}, {"daysPlaying", 7}}}}}}).dump());
  // The online list nests day, slot and player id, and the leaf is a copy of the player's
  // Location.
  EXPECT_EQ(tree["online"].dump(),
            ordered_json({{"20250307", {{"14:30", {{id, user["Location"]}}}}}}).dump());
  // The country is joined to its code with a dash here but with a slash in the player's Location,
  // since a slash would part two levels in a tree path.
  EXPECT_EQ(tree["countries"].dump(), R"({"Brazil-BR":{"country":"Brazil-BR"}})");
  EXPECT_EQ(w->analytics->events.size(), 0u) << "saving sends no analytics events";
}

TEST_F(SaveChainTest, LaterSavesSkipBothLookupsAndKeepTheStageListShort) {
  auto w = makeWorld();
  w->answerConsent(true);
  ASSERT_TRUE(w->runUntilLogged(kSaved, kWholeChain));
  const std::string id = w->db->userId;
  ASSERT_EQ(web.hits("/qel_ws.php"), 1);
  ASSERT_EQ(web.hits("/json"), 1);

  // A save removes the player's entries from `lastDeleted` + 1 up to `stage` - 1, then records
  // `stage` - 1. With stage 5 and 2 recorded, 3 and 4 go and 4 is recorded. No record counts as 0,
  // so stage 3 removes 1 and 2. With nothing to remove, the record stays as it was, even if
  // absent.
  struct Case {
    int stage;
    std::optional<int> lastDeleted;
    std::vector<int> removed;
    std::optional<int> lastAfter;
  } cases[] = {
      {1, std::nullopt, {}, std::nullopt},
      {5, 2, {3, 4}, 4},
      {5, 4, {}, 4},
      {3, std::nullopt, {1, 2}, 2},
      {6, 9, {}, 9},          // a record from further on removes nothing
      {4, -7, {1, 2, 3}, 3},  // a damaged record counts from the first stage
  };
  // The first save is already in the log, and `runUntilLogged` counts matching lines over the
  // whole run, so the expected total grows by one per case.
  int saves = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    // Old entries are planted at all nine stages, not just those due to go, so that a removal at
    // or beyond the current stage would show up as well.
    for (int n = 1; n <= 9; ++n) {
      w->tree->set(platform::TreePath().child("userByLevel").child(std::to_string(n)).child(id),
                   R"({"date_last":"old","daysPlaying":1})");
    }
    w->prefs->setInt("STAGE", c.stage);
    if (c.lastDeleted)
      w->prefs->setInt("LASTSTAGEDELETED", *c.lastDeleted);
    else
      w->prefs->remove("LASTSTAGEDELETED");
    // Drains the lines logged so far, so that the next `takeNew` returns just what this save
    // writes.
    w->world->log().takeNew();

    w->db->Save();
    ASSERT_TRUE(w->runUntilLogged(kSaved, 5, ++saves));

    std::vector<std::string> expectedLog;
    for (int n : c.removed) expectedLog.push_back("Deletando Log da userByLevel " + std::to_string(n));
    std::vector<std::string> deleting;
    for (const auto& line : w->world->log().takeNew())
      if (line.rfind("Deletando", 0) == 0) deleting.push_back(line);
    // The whole list is compared, so the removals must run upwards from the lowest stage, with
    // none repeated and no others logged.
    EXPECT_EQ(deleting, expectedLog);
    for (int n = 1; n <= 9; ++n) {
      const bool gone = std::find(c.removed.begin(), c.removed.end(), n) != c.removed.end();
      auto entry = w->node("userByLevel/" + std::to_string(n) + "/" + id);
      EXPECT_EQ(!entry, gone) << "entry " << n;
      if (n == c.stage && entry) {
        EXPECT_EQ((*entry)["date_last"], "07/03/2025 14:32") << "rewritten";
      }
    }
    if (c.lastAfter)
      EXPECT_EQ(w->prefs->getInt("LASTSTAGEDELETED", -100), *c.lastAfter);
    else
      EXPECT_FALSE(w->prefs->has("LASTSTAGEDELETED"));
    EXPECT_EQ((*w->node("users/" + id))["stage"], c.stage);
  }
  // Six more saves ran in the loop and neither count moved: once the server time and the location
  // are known, a save in the same run reuses them.
  EXPECT_EQ(web.hits("/qel_ws.php"), 1);
  EXPECT_EQ(web.hits("/json"), 1);
}

// The removals are capped at two hundred for one save: the first hundred above the last removal
// and the last hundred below the stage. This keeps a damaged stage number from setting off
// thousands of deletions.
TEST_F(SaveChainTest, ALongGapBelowTheStageRemovesOnlyItsEnds) {
  auto w = makeWorld();
  w->answerConsent(true);
  ASSERT_TRUE(w->runUntilLogged(kSaved, kWholeChain));
  const std::string id = w->db->userId;
  auto entry = [&](int n) { return "userByLevel/" + std::to_string(n) + "/" + id; };
  auto plant = [&](int n) {
    w->tree->set(platform::TreePath().child("userByLevel").child(std::to_string(n)).child(id),
                 R"({"date_last":"old","daysPlaying":1})");
  };

  // `removed` and `kept` are samples at the edges of the ranges, while `removals` is the full
  // count. Stage 205 after 4 gives 5 to 204, exactly 200, so nothing is skipped. Stage 20001 after
  // 4 gives 5 to 20000, of which 5 to 104 and 19901 to 20000 go and 105 to 19900 stay.
  struct Case {
    int stage;
    int lastDeleted;
    int removals;
    std::vector<int> removed, kept;
  } cases[] = {
      // 200 stages: all of them go, nothing is cut.
      {205, 4, 200, {5, 104, 105, 204}, {}},
      // A damaged stage: the entry a real save left above the last removal and the hundred
      // below the stage go; the 19,800 between are skipped.
      {20001, 4, 200, {5, 104, 19901, 20000}, {105, 10000, 19900}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    for (int n : c.removed) plant(n);
    for (int n : c.kept) plant(n);
    w->prefs->setInt("STAGE", c.stage);
    w->prefs->setInt("LASTSTAGEDELETED", c.lastDeleted);
    w->world->log().takeNew();

    w->db->Save();
    // The stage's own entry is written after the removals.
    ASSERT_TRUE(w->runUntil([&] { return w->node(entry(c.stage)).has_value(); }, 5));

    // A cut is logged once for the gap, not once for each skipped stage, so the two kinds of line
    // are counted apart by their prefixes.
    int removals = 0, cuts = 0;
    for (const auto& line : w->world->log().takeNew()) {
      if (line.rfind("Deletando Log da userByLevel ", 0) == 0) ++removals;
      if (line.rfind("userByLevel: lacuna cortada", 0) == 0) ++cuts;
    }
    EXPECT_EQ(removals, c.removals);
    EXPECT_EQ(cuts, c.kept.empty() ? 0 : 1);
    for (int n : c.removed) EXPECT_FALSE(w->node(entry(n))) << "entry " << n;
    for (int n : c.kept) EXPECT_TRUE(w->node(entry(n))) << "entry " << n;
    EXPECT_EQ(w->prefs->getInt("LASTSTAGEDELETED"), c.stage - 1) << "as if the whole gap were removed";
  }
}

TEST_F(SaveChainTest, InitialSwitchesWriteNothingYetFillTheGameManager) {
  struct Switches {
    bool testing, execSave;
  } cases[] = {{true, false}, {true, true}, {false, false}};
  for (const auto& s : cases) {
    SCOPED_TRACE(std::string("testing ") + (s.testing ? "on" : "off") + ", execSave " +
                 (s.execSave ? "on" : "off"));
    auto w = makeWorld(s.testing, s.execSave);
    // Stored before the chain starts, this id shows which switch replaces it: testing puts
    // "AAA0000" in its place, while turning off execSave alone leaves the player's own id.
    w->prefs->setString("FIREBASEUSERID", "QWE1234");
    w->answerConsent(true);
    ASSERT_TRUE(w->runUntilLogged(kSaved, kWholeChain));

    EXPECT_EQ(w->prefs->getString("FIREBASEUSERID"), s.testing ? "AAA0000" : "QWE1234");
    EXPECT_EQ(w->db->userId, s.testing ? "AAA0000" : "QWE1234");
    EXPECT_EQ(w->wholeTree(), ordered_json::object());
    EXPECT_EQ(w->gm->date, "20250307");
    EXPECT_EQ(w->gm->dateTimeRealFormatted, "07/03/2025 14:32");
    EXPECT_EQ(w->gm->country, "Brazil");
    EXPECT_EQ(w->gm->city, "Recife");
    EXPECT_EQ(w->gm->minVersion, 5);
    EXPECT_EQ(w->prefs->getString("DATE_LAST"), "07/03/2025 14:32");
  }
}

TEST_F(SaveChainTest, WithoutInternetAtTheStartNothingIsWrittenButLookupsStillRun) {
  auto w = makeWorld();
  // The network must be down before the consent answer, because that is when the client gets its
  // root reference. A later save does not make up for it.
  w->device.reachable = false;
  w->answerConsent(true);
  w->step(30);
  EXPECT_EQ(w->logged("Internet Offline!"), 1);
  EXPECT_EQ(web.hits("/qel_ws.php"), 0);

  // The play scene's stage panel saves later, with the network back.
  w->device.reachable = true;
  w->db->Save();
  // The usual closing line never comes here, so the wait is for the last lookup. A hit says only
  // that the request arrived; the country being filled in says the reply was taken too.
  ASSERT_TRUE(w->runUntil([&] { return web.hits("/json") == 1 && !w->gm->country.empty(); }, kWholeChain));
  w->step(5);
  EXPECT_EQ(w->gm->date, "20250307");
  EXPECT_EQ(w->logged(kSaved), 0) << "no root reference: the records part stops at once";
  EXPECT_EQ(w->wholeTree(), ordered_json::object());
}

TEST_F(SaveChainTest, TheDatabaseIsSaidStartedOnlyWhenALaterStartFindsItConnected) {
  for (bool onWorkerThread : {true, false}) {
    SCOPED_TRACE(onWorkerThread ? "check completes on the tree's thread" : "check completes at once");
    TelemetryWorld::Options o;
    o.datetimeUrl = web.url("/qel_ws.php");
    o.locationUrl = web.url("/json");
    o.treeOnWorkerThread = onWorkerThread;
    TelemetryWorld w(o);
    w.answerConsent(true);
    ASSERT_TRUE(w.runUntilLogged(kSaved, kWholeChain));
    EXPECT_EQ(w.logged("BANCO DE DADOS INICIADO!"), 0) << "the first start of the run";
    // A second start in the same world, with the connection already found by the first. The
    // message belongs to this start, whichever thread the check completes on, and the closing line
    // is awaited for the second time.
    w.answerConsent(true);  // the menu starts again later in the run
    ASSERT_TRUE(w.runUntilLogged(kSaved, kWholeChain, 2));
    EXPECT_EQ(w.logged("BANCO DE DADOS INICIADO!"), 1);
  }
}

TEST_F(SaveChainTest, ATreeThatCannotOpenLeavesTheRecordsUnwrittenAndTheLookupsDone) {
  TelemetryWorld::Options o;
  o.datetimeUrl = web.url("/qel_ws.php");
  o.locationUrl = web.url("/json");
  // Nothing can create a folder under /proc, not even root, so opening the tree fails whoever runs
  // the tests.
  o.treeFile = "/proc/no-such-folder/tree.sqlite3";
  TelemetryWorld w(o);
  // A stored 4 against the announced 5 would call for the new-version panel, so its absence at the
  // end comes from the failed tree and not from the versions.
  w.prefs->setInt("VERSION_UPG", 4);
  w.answerConsent(true);
  // The check fails on the tree's own thread; the client logs it on the main thread.
  ASSERT_TRUE(w.runUntilLogged("ERRO: banco de dados indisponível (Unavailable)", 10));
  EXPECT_EQ(w.logged("BANCO DE DADOS INICIADO!"), 0);
  ASSERT_TRUE(w.runUntil([&] { return !w.gm->country.empty(); }, kWholeChain));
  w.step(10);
  EXPECT_EQ(w.gm->minVersion, 5);
  EXPECT_EQ(w.logged(kSaved), 0);
  EXPECT_FALSE(w.db->checkNewVersion) << "the first chain to reach the records spends the decision";
  EXPECT_EQ(w.world->findAny("PanelNewVersion"), nullptr);
}

// What each kind of broken web-service reply does to the chain.
TEST_F(SaveChainTest, BrokenServerTimeRepliesEndOrContinueTheChain) {
  SilentPort silent;
  // Replies fall into two groups. One that cannot be parsed, or whose time cannot be read, ends
  // the chain at once, without location or records. One that lacks a time, or never yields a
  // result, lets the chain go on: the player's record is written, but with no location lookup and
  // no stage entry.
  struct Case {
    const char* name;
    std::optional<Answer> answer;  // none: the silent port
    bool chainGoesOn;
    std::vector<const char*> logLines;
  } cases[] = {
      {"error page",
       Answer{500, "<html><body>Internal Server Error</body></html>", "text/html"},
       false,
       {"ERRO: a resposta do datetimeServer não é JSON; o save parou aqui"}},
      {"not JSON",
       Answer{200, "hello", "text/plain"},
       false,
       {"ERRO: a resposta do datetimeServer não é JSON; o save parou aqui"}},
      {"unreadable time",
       Answer{200, R"({"qel_serverDatetime":"20250307 14h5"})"},
       false,
       {"ERRO: data do datetimeServer inválida (the minutes of qel_serverDatetime are not a number); o save "
        "parou "
        "aqui"}},
      {"no time",
       Answer{200, R"({"vantry_bundleVersion":7,"gameLink":"https://x.example"})"},
       true,
       {"ERRO INESPERADO: Não achou a data no datetimeServer!", "Não conseguiu retornar a data!"}},
      {"no record",
       Answer{200, "null"},
       true,
       {"ERRO INESPERADO: Não achou a data no datetimeServer!", "Não conseguiu retornar a data!"}},
      {"huge",
       Answer{200,
              "{\"qel_serverDatetime\":\"20250307 1432\",\"pad\":\"" + std::string(2 << 20, 'x') + "\"}"},
       true,
       {"Não conseguiu retornar a data!"}},
      {"slow",
       Answer{200, kServerTime, "application/json", 2500},
       true,
       {"GameManager.instance.MinVersion=5"}},
      {"silent", std::nullopt, true, {"Não conseguiu retornar a data!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.answer) web.answer("/qel_ws.php", *c.answer);
    TelemetryWorld::Options o;
    o.datetimeUrl = c.answer ? web.url("/qel_ws.php") : silent.url("/qel_ws.php");
    o.locationUrl = web.url("/json");
    TelemetryWorld w(o);
    // The fake web server is shared by all the cases, so location lookups are judged by the
    // increase from here.
    const int locationHits = web.hits("/json");
    w.answerConsent(true);

    if (c.chainGoesOn) {
      ASSERT_TRUE(w.runUntilLogged(kSaved, kWholeChain));
    } else {
      // Once the reply is in, the chain has ended; a minute more changes nothing.
      ASSERT_TRUE(w.runUntil([&] { return w.loggedStartingWith("ERRO: "); }, 10));
      EXPECT_EQ(w.rest->jsonResult, "") << "the refused reply is not left for the next save";
      w.step(60 * 70);
      EXPECT_EQ(w.logged(kSaved), 0);
      EXPECT_EQ(web.hits("/json"), locationHits) << "no location lookup after a broken reply";
    }
    for (const char* line : c.logLines) EXPECT_EQ(w.logged(line), 1) << line;
    const bool gotTime = std::string(c.name) == "slow";
    EXPECT_EQ(w.gm->serverDatetime.empty(), !gotTime);
    // 1 is the value the game manager starts with. The "no time" reply announces version 7 and it
    // is still not taken, because the version counts only when a time comes with it.
    EXPECT_EQ(w.gm->minVersion, gotTime ? 5 : 1) << "a reply without a time raises nothing";
    if (c.chainGoesOn) {
      // No server time: no location lookup and no stage entry, but the player's records.
      EXPECT_EQ(web.hits("/json") - locationHits, gotTime ? 1 : 0);
      EXPECT_TRUE(w.node("users/" + w.db->userId));
      EXPECT_EQ(w.node("userByLevel").has_value(), gotTime);
    }
    web.answer("/qel_ws.php", {200, kServerTime});
  }
}

TEST_F(SaveChainTest, AChainEndedByABrokenReplyLeavesTheNextSaveToTryAgain) {
  web.answer("/qel_ws.php", {502, "Bad Gateway", "text/plain"});
  auto w = makeWorld();
  w->answerConsent(true);
  ASSERT_TRUE(w->runUntilLogged("ERRO: a resposta do datetimeServer não é JSON; o save parou aqui", 10));
  EXPECT_EQ(w->rest->jsonResult, "") << "read and refused, the error page is not kept for the next save";

  web.answer("/qel_ws.php", {200, kServerTime});
  w->db->Save();
  ASSERT_TRUE(w->runUntilLogged(kSaved, kWholeChain));
  // The refused reply left no server time behind, so the second save asks again, unlike a save
  // that follows a successful lookup.
  EXPECT_EQ(web.hits("/qel_ws.php"), 2);
  EXPECT_EQ(w->gm->serverDatetime, "20250307 1432");
  EXPECT_EQ(w->rest->jsonResult, "") << "every part clears the shared result when it moves on";
}

TEST_F(SaveChainTest, LocationServiceSilentOrBroken) {
  SilentPort silent;
  {
    // A location that never arrives uses up its tries and the chain carries on. What depends on
    // the country is left out (the online and country lists, the player's Location), while the
    // stage entry, which needs just the server time, is written.
    SCOPED_TRACE("silent");
    TelemetryWorld::Options o;
    o.datetimeUrl = web.url("/qel_ws.php");
    o.locationUrl = silent.url("/json");
    TelemetryWorld w(o);
    w.answerConsent(true);
    ASSERT_TRUE(w.runUntilLogged(kSaved, kWholeChain));
    EXPECT_EQ(w.logged("Não conseguiu encontrar a localidade!"), 1);
    EXPECT_EQ(w.gm->country, "");
    EXPECT_EQ(w.gm->date, "20250307");
    EXPECT_FALSE(w.node("online"));
    EXPECT_FALSE(w.node("countries"));
    EXPECT_FALSE(w.node("users/" + w.db->userId + "/Location"));
    EXPECT_TRUE(w.node("userByLevel/1/" + w.db->userId));
  }
  {
    SCOPED_TRACE("not JSON");
    web.answer("/json", {200, "<html>rate limited</html>", "text/html"});
    auto w = makeWorld();
    w->answerConsent(true);
    ASSERT_TRUE(w->runUntil([&] { return w->loggedStartingWith("ERRO: a resposta da localidade"); }, 10));
    // Long enough to outlast the 30 one-second tries, so a chain that was merely still waiting
    // would have reached its closing line by now.
    w->step(60 * 40);
    EXPECT_EQ(w->logged(kSaved), 0);
    EXPECT_EQ(w->gm->country, "");
    EXPECT_EQ(w->gm->date, "20250307") << "the server time of the same chain stays";
  }
}

TEST_F(SaveChainTest, CountryAndServerTimeTextsCannotAddOrClimbTreeLevels) {
  // The text before the space is taken as the day without being checked as a date, so "../../xx"
  // reaches the tree as a node name and has to be escaped into a single level.
  web.answer("/qel_ws.php", {200, R"({"qel_serverDatetime":"../../xx 1432"})"});
  web.answer("/json", {200, R"({"country":"../../users/AAA0000","countryCode":"/.."})"});
  auto w = makeWorld();
  w->answerConsent(true);
  ASSERT_TRUE(w->runUntilLogged(kSaved, kWholeChain));
  const std::string id = w->db->userId;

  const ordered_json tree = w->wholeTree();
  EXPECT_EQ(keys(tree), (std::vector<std::string>{"online", "countries", "users", "userByLevel"}));
  // Country, dash and code, joined before escaping: the slashes inside become part of one name,
  // while the value stored under it keeps the plain text. The Location joins the same two with a
  // slash, hence the double slash expected at the end.
  const std::string entry = "../../users/AAA0000-/..";
  EXPECT_EQ(keys(tree["countries"]), std::vector<std::string>{platform::TreePath::escapeName(entry)});
  EXPECT_EQ(tree["countries"][platform::TreePath::escapeName(entry)]["country"], entry);
  EXPECT_EQ(keys(tree["users"]), std::vector<std::string>{id});
  EXPECT_EQ(keys(tree["online"]), std::vector<std::string>{platform::TreePath::escapeName("../../xx")});
  EXPECT_EQ(tree["users"][id]["Location"]["country"], "../../users/AAA0000//..");
}

TEST_F(SaveChainTest, OnlyWebPagesBecomeTheUpdateLink) {
  const std::string initial = "https://quorblevantry.example/store";
  // A link is taken if it is an http or https address with a host and no spaces. The scheme may be
  // in capitals, and the text is kept as it came. For the rest, the link the game already had must
  // stay, rather than be emptied.
  struct Case {
    const char* link;
    bool taken;
  } cases[] = {
      {"https://store.example/new", true},
      {"HTTP://store.example/new", true},
      {"", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"file:///tmp/page.html", false},
      {"mailto:someone@example.com", false},
      {"https://", false},
      {"https://store.example/a b", false},
      {"-https://store.example", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    web.answer("/qel_ws.php",
               {200, json{{"qel_serverDatetime", "20250307 1432"}, {"gameLink", c.link}}.dump()});
    auto w = makeWorld(true, false);
    w->gm->gameLink = initial;
    w->answerConsent(true);
    ASSERT_TRUE(w->runUntilLogged(kSaved, kWholeChain));
    EXPECT_EQ(w->gm->gameLink, c.taken ? std::string(c.link) : initial);
  }
}

// Counts the panels instead of finding one, so that a second panel made by a later save would be
// noticed.
int panels(TelemetryWorld& w) {
  int n = 0;
  w.world->forEachObject(false, [&](engine::GameObject& o) { n += o.name == "PanelNewVersion" ? 1 : 0; });
  return n;
}

TEST_F(SaveChainTest, NewVersionPanelOncePerRunInTheMenuOnly) {
  // The panel needs all of these at the first save to reach the records: a stored version below
  // the announced 5, the menu scene, and a connection. The last two cases each take away one
  // condition while keeping the old version 4.
  struct Case {
    const char* name;
    int storedVersion;
    const char* firstSaveScene;
    bool offlineAtTheEnd;
    int panelsAfter;
  } cases[] = {
      {"older version in the menu", 4, "Splash", false, 1},
      {"same version", 5, "Splash", false, 0},
      {"newer version", 6, "Splash", false, 0},
      {"first save in the play scene", 4, "Gameplay", false, 0},
      {"internet gone by the end of the save", 4, "Splash", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = makeWorld(true, false);  // the decision does not depend on writing
    w->prefs->setInt("VERSION_UPG", c.storedVersion);
    if (std::string(c.firstSaveScene) != "Splash") w->load(c.firstSaveScene);
    w->answerConsent(true);
    if (c.offlineAtTheEnd) {
      // This line marks the server's reply as taken but the chain as unfinished. Dropping the
      // network at this point leaves the version known and the connection gone when the panel is
      // decided.
      ASSERT_TRUE(w->runUntilLogged("GameManager.instance.MinVersion=5", kWholeChain));
      w->device.reachable = false;
    }
    ASSERT_TRUE(w->runUntilLogged(kSaved, kWholeChain));
    EXPECT_EQ(panels(*w), c.panelsAfter);
    // The decision is spent whether or not a panel came of it. That is why the play-scene and
    // offline cases still show none below, once the menu and the network are back.
    EXPECT_FALSE(w->db->checkNewVersion);

    // Later saves in the menu never decide again.
    w->device.reachable = true;
    if (std::string(c.firstSaveScene) != "Splash") w->load("Splash");
    for (int i = 0; i < 2; ++i) w->db->Save();
    // Three closing lines: the first chain's and one for each of the two saves just requested.
    ASSERT_TRUE(w->runUntilLogged(kSaved, 5, 3));
    EXPECT_EQ(panels(*w), c.panelsAfter);
  }
}

}  // namespace
