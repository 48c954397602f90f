// The game's teardown: what the backends say while they close still reaches a live log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/vantry/GameApp.h"
#include "support/Files.h"

namespace {

using testing_support::makeTempDir;
using testing_support::readFile;

// PATH with a folder of our own in front, put back when the test ends.
class PathInFront {
 public:
  explicit PathInFront(const std::string& dir) {
    const char* old = std::getenv("PATH");
    if (old) saved_ = old;
    setenv("PATH", (dir + ":" + saved_).c_str(), 1);
  }
  ~PathInFront() { setenv("PATH", saved_.c_str(), 1); }
  PathInFront(const PathInFront&) = delete;
  PathInFront& operator=(const PathInFront&) = delete;

 private:
  std::string saved_;
};

}  // namespace

// A link opener that fails after the game has stopped waiting for it is reaped when the game
// closes; that report lands in the log file instead of a log that is already gone.
TEST(Teardown, AnOpenerThatFailsLateIsReportedIntoTheLogFileAtQuit) {
  const std::string dir = makeTempDir();
  const std::string bin = dir + "/bin";
  std::filesystem::create_directories(bin);
  {
    std::ofstream opener(bin + "/xdg-open");
    opener << "#!/bin/sh\nsleep 0.5\necho 'no browser here' >&2\nexit 3\n";
  }
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  PathInFront path(bin);

  app::AppOptions o;
  o.headless = false;  // the desktop device, which starts real openers
  o.offline = true;
  o.echoLog = false;
  o.dataDir = dir + "/data";
  o.seed = 7;
  {
    auto game = std::make_unique<app::GameApp>(o);
    game->boot();
    ASSERT_TRUE(game->world().services().device->openLink("https://example.org/policy"));
    // The opener outlives the moment the device waits for it, then fails.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    game.reset();
  }
  const std::string log = readFile(dir + "/data/vantry.log");
  EXPECT_NE(log.find("Link not opened: xdg-open exited with status 3 for https://example.org/policy"),
            std::string::npos)
      << log;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
