// Where log lines go: the driver's `log`, the log file in the data folder, and a terminal that
// sees only the warnings unless every line was asked for.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/engine/Log.h"
#include "support/TestGame.h"

using testing_support::TestGame;

namespace {

std::string readAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Log, TheTerminalGetsOnlyWarningsUnlessEveryLineIsAsked) {
  for (bool everyLine : {false, true}) {
    engine::Log log;
    log.echoInfo = everyLine;
    std::vector<std::string> sunk;
    log.sink = [&](const std::string& line, engine::Log::Level) { sunk.push_back(line); };
    testing::internal::CaptureStderr();
    log.write("Awake Splash");
    log.warn("Sound: no audio device");
    std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal, everyLine ? "Awake Splash\nSound: no audio device\n" : "Sound: no audio device\n");
    EXPECT_EQ(log.takeNew(), (std::vector<std::string>{"Awake Splash", "Sound: no audio device"}));
    EXPECT_EQ(sunk, (std::vector<std::string>{"Awake Splash", "Sound: no audio device"}));
  }
}

TEST(Log, TheWindowEchoesEveryLineOnlyWithVerboseAndHeadlessAlways) {
  struct Case {
    bool headless, verbose, echoInfo;
  } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
  for (const Case& c : cases) {
    app::AppOptions o = testing_support::testOptions();
    o.headless = c.headless;
    o.verbose = c.verbose;
    TestGame g(o, false);
    EXPECT_EQ(g.world().log().echoInfo, c.echoInfo) << c.headless << c.verbose;
  }
  app::CommandLine cl;
  std::string error;
  const char* argv[] = {"vantry", "--verbose"};
  ASSERT_TRUE(app::parseCommandLine(2, const_cast<char**>(argv), cl, error)) << error;
  EXPECT_TRUE(cl.app.verbose);
}

// The game's own lines and the warnings land in the data folder's log file, the warnings
// marked; the previous run's file is kept once.
TEST(Log, TheDataFolderKeepsTheLogOfThisRunAndTheOneBefore) {
  std::string dir = testing_support::makeTempDir();
  app::AppOptions o = testing_support::testOptions();
  o.memoryStore = false;
  o.dataDir = dir;
  {
    TestGame g(o);
    g.cmd({{"cmd", "step"}, {"frames", 2}});
    g.world().log().warn("Test: something went wrong");
  }
  std::string first = readAll(dir + "/vantry.log");
  EXPECT_NE(first.find("Awake Splash\n"), std::string::npos) << first;
  EXPECT_NE(first.find("warning: Test: something went wrong\n"), std::string::npos) << first;
  {
    TestGame g(o);
    g.cmd({{"cmd", "step"}, {"frames", 2}});
  }
  EXPECT_EQ(readAll(dir + "/vantry.log.1"), first);
  EXPECT_NE(readAll(dir + "/vantry.log").find("Awake Splash"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
