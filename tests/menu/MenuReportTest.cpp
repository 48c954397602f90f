// The counter report that the menu sends at its first start in a run, as the analytics file of
// the data folder receives it: a returning player who agreed has it delivered, with the empty
// name it is sent under; one who declined, or has not answered yet, sends nothing.
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "support/MenuTestSupport.h"

namespace {

using menu_test::TestGame;
using nlohmann::json;

std::vector<json> Events(const std::string& file) {
  std::vector<json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    json j = json::parse(line);
    if (j["type"] == "event") out.push_back(j);
  }
  return out;
}

TEST(MenuReport, TheFirstMenuStartReportsAsTheStoredAnswerSays) {
  struct Case {
    const char* answer;  // nullptr: never answered
    bool delivered;
  };
  const Case cases[] = {{"0", true}, {"1", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "no answer");
    TestGame g(testing_support::testOptions(), /*boot=*/false);
    if (c.answer) g.prefs().setString("GDPR", c.answer);
    g.prefs().setString("FIREBASEUSERID", "QWE1234");
    g.prefs().setInt("STAGE", 3);
    g.prefs().setInt("PLAYEDTIMES", 4);
    g.app().boot();
    menu_test::EnterMenu(g);
    ASSERT_EQ(g.world().sceneName(), "Splash");

    const std::string file = g.dataDir() + "/analytics.jsonl";
    if (!c.delivered) {
      EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is collected";
      continue;
    }
    std::map<std::string, json> sent;  // the menu's batch, by parameter
    for (const json& e : Events(file))
      // NOLINTNEXTLINE(readability-container-size-empty): a JSON string "" is not empty() to nlohmann
      if (e["name"] == "") sent[e["param"].get<std::string>()] = e["value"];
    EXPECT_EQ(sent["STAGE"], 3);
    EXPECT_EQ(sent["PLAYEDTIMES"], 5) << "this launch is counted before the report";
    EXPECT_TRUE(sent.count("DATE_LAST"));
  }
}

}  // namespace
