// The play scene reports the stored counters when it starts and again when its stage panel
// shows, as the analytics file of the data folder receives them.
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// The "STAGE" value of every report the file holds from the player, in order.
std::vector<int> StageReports(const std::string& file, const std::string& player) {
  std::vector<int> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    if (j["type"] == "event" && j["name"] == player && j["param"] == "STAGE") out.push_back(j["value"]);
  }
  return out;
}

TEST(StageReport, TheStagePanelSendsTheCountersWithTheRaisedStage) {
  TestGame g(testing_support::testOptions(), /*boot=*/false);
  g.prefs().setString("GDPR", "0");
  g.prefs().setString("FIREBASEUSERID", "QWE1234");
  g.prefs().setInt("STAGE", 2);
  g.app().boot();
  g.step(3);  // the menu records the answer again and starts the controller
  ASSERT_EQ(g.world().sceneName(), "Splash");
  const std::string file = g.dataDir() + "/analytics.jsonl";

  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  EXPECT_EQ(StageReports(file, "QWE1234"), std::vector<int>{2}) << "the scene start";
  p.playStage();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(p.egg()->PanelVisible());
  EXPECT_EQ(StageReports(file, "QWE1234"), (std::vector<int>{2, 3})) << "and the stage panel";
}

}  // namespace
