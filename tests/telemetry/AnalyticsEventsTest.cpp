// The analytics controller: consent, the player's id, and the events of the stored counters.
#include <gtest/gtest.h>

#include <regex>

#include "TelemetryFixture.h"

namespace {

using telemetrytest::RecordingAnalytics;
using telemetrytest::TelemetryWorld;

// Turns a recorded event into one line, so that whole lists of events can be compared at once. A
// text value gets quotes and a number goes through std::to_string: a float of 1.5 reads 1.500000,
// and the text "1" stays distinct from the number 1.
std::string describe(const RecordingAnalytics::Event& e) {
  std::string value = std::visit(
      [](const auto& v) {
        // The branch has to be chosen at compile time: std::to_string takes no std::string, so a
        // plain if would not compile for the text alternative.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
          return "\"" + v + "\"";
        else
          return std::to_string(v);
      },
      e.value);
  return e.name + " " + e.param + "=" + value;
}

class AnalyticsEventsTest : public ::testing::Test {
 protected:
  AnalyticsEventsTest()
      : w(TelemetryWorld::Options{}),
        caller(&w.world->createObject("Caller").addComponent<engine::Component>()) {}

  // Runs the routine as the menu and the play scene do: on a component of their own.
  std::vector<std::string> sendEvents() {
    // Remembering the count leaves out whatever was recorded earlier in the test, so two calls in
    // a row each return their own events.
    const size_t before = w.analytics->events.size();
    w.world->makeCurrent();
    caller->startRoutine(w.fc->SetFirebaseEvents());
    // The routine must have sent everything by the end of these two frames; an event sent later
    // would be missing from the result.
    w.step(2);
    std::vector<std::string> sent;
    for (size_t i = before; i < w.analytics->events.size(); ++i)
      sent.push_back(describe(w.analytics->events[i]));
    return sent;
  }

  // Must stay declared before caller: members are initialised in declaration order, and caller is
  // created inside this world.
  TelemetryWorld w;
  // Points at a component made in w's world; the fixture never deletes it.
  engine::Component* caller;
};

// No id is stored beforehand, so StartFirebase has to make one and save it. The id serves as the
// name of each event, which is why the expected lines are built from it.
TEST_F(AnalyticsEventsTest, ANewPlayerReportsOnlyTheLaunchDatesAndCount) {
  w.prefs->setInt("PLAYEDTIMES", 1);
  w.fc->StartFirebase(true);
  const std::string id = w.fc->userId;
  EXPECT_TRUE(std::regex_match(id, std::regex("[A-Z]{3}[0-9]{4}"))) << id;
  EXPECT_EQ(w.prefs->getString("FIREBASEUSERID"), id);
  EXPECT_TRUE(w.fc->connected);
  EXPECT_EQ(w.fc->dependencyStatus, game::DependencyStatus::Available);

  EXPECT_EQ(sendEvents(),
            (std::vector<std::string>{id + " DATE_FIRST=\"01/03/2025\"", id + " DATE_LAST=\"01/03/2025\"",
                                      id + " PLAYEDTIMES=1"}));
  // The new event is looked for at the front because STAGE comes ahead of the dates in the sending
  // order.
  w.prefs->setInt("STAGE", 1);
  EXPECT_EQ(sendEvents().front(), id + " STAGE=1");
}

TEST_F(AnalyticsEventsTest, EveryKeyPassingItsTestIsSentInTableOrder) {
  // An id that is already stored is kept, so the expected lines can be written out in full.
  w.prefs->setString("FIREBASEUSERID", "QWE1234");
  w.fc->StartFirebase(true);
  const char* ints[] = {"STAGE",
                        "VIDEOSWATCHEDTOTAL",
                        "TOTALZBT",
                        "EGGS_GRASS",
                        "EGGS_LAND",
                        "EGGS_SEA",
                        "EGGS_AIR",
                        "EGGS_WATER",
                        "EGGS_ICE",
                        "EGGS_DESERT",
                        "QTDVOTE",
                        "QTDOPENCOLLECTION",
                        "QTDOPENITEMCOLLECTION",
                        "PRIVACYPOLICY",
                        "PLAYEDTIMES"};
  // The keys get the numbers 1 to 15 in turn, so an event that carried another key's value would
  // show up at once.
  int n = 1;
  for (const char* key : ints) w.prefs->setInt(key, n++);
  // The four float keys are reported under a longer parameter name, COMUNS as LEVEL_COMUNS. Their
  // values are exact in binary, so the six printed decimals are predictable.
  w.prefs->setFloat("COMUNS", 1.5f);
  w.prefs->setFloat("MEDIOS", 2);
  w.prefs->setFloat("RAROS", 0.25f);
  w.prefs->setFloat("ESPECIAIS", 4);
  // A stored yes produces no event of its own: the list below has no GDPR entry, while a stored
  // "1" gives one in the declined test.
  w.prefs->setString("GDPR", "0");

  // The order is that of the controller, not that of the calls above: the floats follow TOTALZBT,
  // and the dates stand just before PRIVACYPOLICY.
  EXPECT_EQ(sendEvents(), (std::vector<std::string>{"QWE1234 STAGE=1",
                                                    "QWE1234 VIDEOSWATCHEDTOTAL=2",
                                                    "QWE1234 TOTALZBT=3",
                                                    "QWE1234 LEVEL_COMUNS=1.500000",
                                                    "QWE1234 LEVEL_MEDIOS=2.000000",
                                                    "QWE1234 LEVEL_RAROS=0.250000",
                                                    "QWE1234 LEVEL_ESPECIAIS=4.000000",
                                                    "QWE1234 EGGS_GRASS=4",
                                                    "QWE1234 EGGS_LAND=5",
                                                    "QWE1234 EGGS_SEA=6",
                                                    "QWE1234 EGGS_AIR=7",
                                                    "QWE1234 EGGS_WATER=8",
                                                    "QWE1234 EGGS_ICE=9",
                                                    "QWE1234 EGGS_DESERT=10",
                                                    "QWE1234 QTDVOTE=11",
                                                    "QWE1234 QTDOPENCOLLECTION=12",
                                                    "QWE1234 QTDOPENITEMCOLLECTION=13",
                                                    "QWE1234 DATE_FIRST=\"01/03/2025\"",
                                                    "QWE1234 DATE_LAST=\"01/03/2025\"",
                                                    "QWE1234 PRIVACYPOLICY=14",
                                                    "QWE1234 PLAYEDTIMES=15"}));
  // 21 is 15 integers, 4 floats and 2 dates. Sending does not mark a value as reported.
  EXPECT_EQ(sendEvents().size(), 21u) << "a second run sends the whole list again";
}

TEST_F(AnalyticsEventsTest, ZeroEmptyNegativeAndMistypedValuesAreSkipped) {
  w.fc->StartFirebase(true);
  w.prefs->setInt("STAGE", 0);
  w.prefs->setInt("TOTALZBT", -4);
  w.prefs->setFloat("COMUNS", 0);
  w.prefs->setString("MEDIOS", "3");   // a text where a float belongs
  w.prefs->setFloat("QTDVOTE", 2.0f);  // a float where an integer belongs
  // One date is emptied and the other removed, to cover both a blank text and an absent key. Left
  // alone, both would be sent, as the first test shows.
  w.prefs->setString("DATE_FIRST", "");
  w.prefs->remove("DATE_LAST");
  w.prefs->setString("GDPR", "0");
  EXPECT_EQ(sendEvents(), std::vector<std::string>{});
}

TEST_F(AnalyticsEventsTest, ConsentDeclinedCollectsNothingButStillHandsOverTheConsentEvent) {
  w.prefs->setString("GDPR", "1");  // what the consent panel stores for no
  w.fc->StartFirebase(false);
  EXPECT_FALSE(w.fc->startFire);
  EXPECT_TRUE(w.fc->connected) << "the database saves still run";
  // Exactly one call, with false: collection is switched off explicitly and not merely left at a
  // default.
  EXPECT_EQ(w.analytics->collectionCalls, std::vector<bool>{false});
  EXPECT_FALSE(w.analytics->collectionEnabled());

  const std::string id = w.fc->userId;
  const auto sent = sendEvents();
  ASSERT_FALSE(sent.empty());
  // The recorder lists what was handed over even while collection is off, so the refusal is seen
  // here although the file check below finds nothing written.
  EXPECT_EQ(sent.back(), id + " GDPR=\"No\"");
  // A missing file and an empty one both pass, since either means that no event was kept.
  EXPECT_FALSE(std::filesystem::exists(w.analytics->path()) &&
               !telemetrytest::readFile(w.analytics->path()).empty())
      << telemetrytest::readFile(w.analytics->path());
}

TEST_F(AnalyticsEventsTest, ConsentGivenTurnsCollectionOnAndTheFileTakesTheEvents) {
  w.prefs->setString("FIREBASEUSERID", "QWE1234");
  w.prefs->setString("GDPR", "0");
  w.fc->StartFirebase(true);
  EXPECT_EQ(w.analytics->collectionCalls, std::vector<bool>{true});
  sendEvents();

  const std::string file = telemetrytest::readFile(w.analytics->path());
  std::vector<nlohmann::json> lines;
  std::istringstream in(file);
  // The file holds one JSON object per line; a malformed line makes parse throw, which fails the
  // test.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 5u) << file;  // property, id, visit timeout, then two dates
  EXPECT_EQ(lines[0]["type"], "userProperty");
  EXPECT_EQ(lines[0]["name"], "sign_up_method");
  EXPECT_EQ(lines[0]["value"], "Google");
  EXPECT_EQ(lines[1]["type"], "userId");
  EXPECT_EQ(lines[1]["user"], "QWE1234");
  // The visit timeout is in seconds: 30 minutes * 60 = 1800.
  EXPECT_EQ(lines[2]["seconds"], 1800);
  EXPECT_EQ(lines[3]["name"], "QWE1234");
  EXPECT_EQ(lines[3]["param"], "DATE_FIRST");
}

TEST_F(AnalyticsEventsTest, EventsBeforeTheControllerStartsCarryAnEmptyName) {
  // Done by hand here because StartFirebase, which turns collection on in the test above, is not
  // called. Without it userId is still empty, hence the leading space in the expected line.
  w.analytics->setCollectionEnabled(true);
  const auto sent = sendEvents();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), " DATE_FIRST=\"01/03/2025\"");
  EXPECT_FALSE(w.fc->connected);
  w.db->Save();
  // Gives a save that should not have started some frames to show itself before its absence is
  // checked.
  w.step(5);
  EXPECT_EQ(w.rest->jsonResult, "");
  EXPECT_EQ(w.logged("Saving Complete!"), 0) << "no save before the controller is connected";
}

TEST_F(AnalyticsEventsTest, InitialDatabaseSwitchesLeaveTheTestIdForTheNextLaunch) {
  // The consent panel starts analytics, then the database client.
  TelemetryWorld::Options o;
  // With these switches the database client stores the fixed id AAA0000. The controller started
  // before it and already holds another id, and it takes up the stored one only at its next
  // StartFirebase.
  o.testing = true;
  o.execSave = false;
  o.internet = false;
  TelemetryWorld t(o);
  t.answerConsent(true);
  EXPECT_NE(t.fc->userId, "AAA0000");
  EXPECT_EQ(t.prefs->getString("FIREBASEUSERID"), "AAA0000");
  t.fc->StartFirebase(true);  // the next menu start
  EXPECT_EQ(t.fc->userId, "AAA0000");
}

}  // namespace
