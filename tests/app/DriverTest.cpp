/*
 * Sends JSON commands to the headless driver and checks the replies together with the game state
 * behind them. Commands built as JSON go through `TestGame::cmd`, while raw text and whole streams
 * go to a `HeadlessDriver` made over the same app, through `handle` or `run`. The test of a
 * refused commit opens two games in turn on one data folder, so the first has to be closed before
 * the store's file mode changes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/FileRights.h"
#include "support/TestGame.h"

using nlohmann::json;
using testing_support::TestGame;

namespace {

// One game takes the commands in sequence, so later checks build on earlier ones: the clock after
// `advance` includes the two stepped frames, and `quit` has to come last.
TEST(Driver, AnswersEveryCommand) {
  TestGame g;
  // The default of false makes a reply without `ok` count as a failure.
  auto ok = [&](const json& c) {
    json r = g.cmd(c);
    EXPECT_TRUE(r.value("ok", false)) << c.dump() << " -> " << r.dump();
    return r;
  };
  json r = ok({{"cmd", "step"}, {"frames", 2}});
  EXPECT_EQ(r["scene"], "Splash");
  EXPECT_NEAR(r["time"].get<double>(), 2.0 / 60, 1e-9);
  r = ok({{"cmd", "advance"}, {"seconds", 0.5}});
  // 2/60 + 0.5 is about 0.533 s; the slack of one frame leaves room for a clock that moves in
  // whole frames.
  EXPECT_NEAR(r["time"].get<double>(), 2.0 / 60 + 0.5, 1.0 / 60);
  ok({{"cmd", "scene"}});
  r = ok({{"cmd", "object"}, {"name", "GameManager"}});
  EXPECT_TRUE(r["components"].contains("GameManager"));
  EXPECT_EQ(r["components"]["GameManager"]["subjectEmail"], "Quorble Vantry - Contact");
  r = ok({{"cmd", "find"}, {"tag", "MainCamera"}});
  EXPECT_EQ(r["names"].size(), 1u);
  ok({{"cmd", "setpref"}, {"key", "K1"}, {"int", 5}});
  ok({{"cmd", "setpref"}, {"key", "K2"}, {"float", 1.5}});
  ok({{"cmd", "setpref"}, {"key", "K3"}, {"string", "x"}});
  r = ok({{"cmd", "prefs"}});
  EXPECT_EQ(r["prefs"]["K1"], (json{{"kind", "int"}, {"value", 5}}));
  EXPECT_EQ(r["prefs"]["K2"]["kind"], "float");
  EXPECT_EQ(r["prefs"]["K3"]["value"], "x");
  ok({{"cmd", "delpref"}, {"key", "K1"}});
  EXPECT_FALSE(g.prefs().has("K1"));
  r = ok({{"cmd", "tap"}, {"x", 100}, {"y", 100}});
  EXPECT_TRUE(r["target"].is_null());
  ok({{"cmd", "advance"}, {"seconds", 0.2}});
  ok({{"cmd", "ads"}, {"event", "loaded"}});
  r = ok({{"cmd", "log"}});
  EXPECT_FALSE(r["lines"].empty());
  ok({{"cmd", "load"}, {"scene", "Splash"}});
  ok({{"cmd", "quit"}});
}

TEST(Driver, BadLinesGetAnErrorAndChangeNothing) {
  TestGame g;
  // Stepping moves the clock, so it comes before the snapshot; the time is later compared for
  // exact equality.
  g.step();
  auto before = g.prefs().all();
  double t = g.world().time();
  // The integers 2147483648 and -2147483649 lie one past either end of the 32-bit range, and
  // 18446744073709551615 would read as -1 if taken as signed. The two floats exceed the largest
  // float, about 3.403e38.
  const json bad[] = {
      json("not an object"),
      {{"nocmd", 1}},
      {{"cmd", 5}},
      {{"cmd", "dance"}},
      {{"cmd", "step"}, {"frames", -1}},
      {{"cmd", "step"}, {"frames", 1.5}},
      {{"cmd", "advance"}},
      {{"cmd", "load"}, {"scene", "Nowhere"}},
      {{"cmd", "load"}, {"scene", "../scenes/Splash"}},
      {{"cmd", "press"}, {"object", "NoSuchObject"}},
      {{"cmd", "tap"}, {"x", "left"}, {"y", 0}},
      {{"cmd", "object"}, {"name", "Ghost"}},
      {{"cmd", "find"}},
      {{"cmd", "setpref"}, {"key", "K"}},
      {{"cmd", "setpref"}, {"key", "K"}, {"int", 1.5}},
      {{"cmd", "setpref"}, {"key", "K"}, {"int", 99999999999LL}},
      {{"cmd", "setpref"}, {"key", "K"}, {"int", 18446744073709551615ULL}},
      {{"cmd", "setpref"}, {"key", "K"}, {"int", 2147483648ULL}},
      {{"cmd", "setpref"}, {"key", "K"}, {"int", -2147483649LL}},
      {{"cmd", "setpref"}, {"key", "K"}, {"float", 1e300}},
      {{"cmd", "setpref"}, {"key", "K"}, {"float", -3.5e38}},
      {{"cmd", "ads"}, {"event", "explode"}},
  };
  for (auto& b : bad) {
    json r = g.cmd(b);
    // Here the default is true, so a reply that lacks `ok` fails the check too.
    EXPECT_FALSE(r.value("ok", true)) << b.dump();
    EXPECT_TRUE(r.contains("error") && r["error"].is_string()) << b.dump();
  }
  bool quit = false;
  // Text that is not JSON cannot be passed through `cmd`, so it goes straight to a driver on the
  // same app.
  app::HeadlessDriver d(g.app());
  EXPECT_EQ(json::parse(d.handle("{{{", quit))["ok"], false);
  EXPECT_EQ(json::parse(d.handle("", quit))["ok"], false);
  EXPECT_FALSE(quit);
  EXPECT_EQ(g.prefs().all(), before);
  EXPECT_EQ(g.world().time(), t);
  EXPECT_EQ(g.world().sceneName(), "Splash");
}

TEST(Driver, SetprefTakesTheWholeThirtyTwoBitRange) {
  TestGame g;
  // Both ends of the range must be accepted; their outer neighbours are refused in the test above.
  for (long long v : {2147483647LL, -2147483648LL}) {
    json r = g.cmd({{"cmd", "setpref"}, {"key", "K"}, {"int", v}});
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(g.prefs().getInt("K"), v);
  }
  json r = g.cmd({{"cmd", "setpref"}, {"key", "F"}, {"float", 3.4e38}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_FLOAT_EQ(g.prefs().getFloat("F"), 3.4e38f);
}

// A store the game may not write: the value is kept in memory for the game, but the reply says
// that it was not stored, and why.
TEST(Driver, SetprefAndDelprefSayWhenTheStoreRefusedTheCommit) {
  const std::string dir = testing_support::makeTempDir("vantry-driver");
  auto options = testing_support::testOptions();
  options.memoryStore = false;
  options.dataDir = dir;
  {
    // The inner scope closes this game, and with it the store, before the file is made read-only.
    TestGame g(options);
    g.step();
    g.cmd({{"cmd", "setpref"}, {"key", "KEPT"}, {"int", 1}});
    g.cmd({{"cmd", "quit"}});
  }
  ASSERT_EQ(chmod((dir + "/prefs.sqlite3").c_str(), 0444), 0);
  {
    // Declared before the game, so it is built first and destroyed last, and covers the opening
    // and closing of the store.
    testing_support::FileModesBind bind;
    TestGame g(options);
    g.step();
    EXPECT_EQ(g.prefs().getInt("KEPT"), 1);
    for (const json& c :
         {json{{"cmd", "setpref"}, {"key", "K"}, {"int", 5}}, json{{"cmd", "delpref"}, {"key", "KEPT"}}}) {
      json r = g.cmd(c);
      EXPECT_EQ(r["ok"], false) << c.dump() << " -> " << r.dump();
      EXPECT_NE(r.value("error", "").find("cannot be written (Permission denied)"), std::string::npos)
          << r.dump();
    }
    EXPECT_EQ(g.prefs().getInt("K"), 5);
  }
  std::filesystem::remove_all(dir);
}

TEST(Driver, RunReadsUntilQuitAndRepliesOneLineEach) {
  TestGame g;
  app::HeadlessDriver d(g.app());
  std::istringstream in(
      "{\"cmd\":\"step\"}\n\n{\"cmd\":\"scene\"}\nbroken\n{\"cmd\":\"quit\"}\n{\"cmd\":\"step\"}\n");
  std::ostringstream out;
  EXPECT_EQ(d.run(in, out), 0);
  std::istringstream lines(out.str());
  std::string line;
  std::vector<json> replies;
  while (std::getline(lines, line)) replies.push_back(json::parse(line));
  // Six lines go in and four replies come out: the blank line gets none, and the `step` after
  // `quit` is not answered. The broken line gets an error reply without ending the run.
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[1]["scene"], "Splash");
  EXPECT_FALSE(replies[2]["ok"].get<bool>());
  EXPECT_TRUE(replies[3]["ok"].get<bool>());
}

}  // namespace
