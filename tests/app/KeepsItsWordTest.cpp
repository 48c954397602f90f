// What the game promises on its command line: --offline sends nothing, and every install draws
// its own random run unless --seed asks for a known one.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/Loopback.h"
#include "support/TestGame.h"

using nlohmann::json;
using testing_support::TestGame;

namespace {

// Counts every connection made to a loopback port, and closes it.
class Listener {
 public:
  Listener() {
    fd_ = testing_support::listenOnLoopback(64, port_);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
          int c = accept(fd_, nullptr, nullptr);
          if (c >= 0) {
            ++connections_;
            close(c);
          }
        }
      }
    });
  }
  ~Listener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }
  int connections() const { return connections_; }
  // Stops listening and counts what is still in the backlog too: every connection whose
  // handshake was done by now, with no wait.
  int settle() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) break;
      ++connections_;
      close(c);
    }
    return connections_;
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Every endpoint the game knows pointed at the listener, then a first visit: the consent
// answered, the save chain and the analytics started, a stage and the menu again.
int connectionsDuringPlay(bool offline) {
  Listener listener;
  EXPECT_GT(listener.port(), 0);
  app::AppOptions o = testing_support::testOptions();
  o.offline = offline;
  o.datetimeUrl = listener.url("/datetime");
  o.locationUrl = listener.url("/location");
  o.treeUrl = listener.url("/tree");
  o.collectorUrl = listener.url("/collect");
  {
    TestGame g(o);
    g.step(2);
    g.advance(1.0);
    EXPECT_EQ(g.press("ButtonGDPRYes"), "ButtonGDPRYes");
    g.advance(6.0);
    g.load("Gameplay");
    g.advance(3.0);
    g.load("Splash");
    g.advance(3.0);
    // Online, requests go out from a worker thread, which a loaded machine may start late: the
    // game keeps running until the first one arrives (for 10 s at most). Offline there is no
    // such thread: whatever would have been sent was tried, and refused, during the play above.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!offline && std::chrono::steady_clock::now() < until && listener.connections() == 0) {
      g.step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    g.cmd({{"cmd", "quit"}});
  }
  // The game is gone, its network shut down: a connection it made is counted, late or not.
  return listener.settle();
}

TEST(KeepsItsWord, OfflineNothingLeavesTheGame) {
  EXPECT_EQ(connectionsDuringPlay(true), 0);
  // The same play online does reach the listener, so the count above means something.
  EXPECT_GT(connectionsDuringPlay(false), 0);
}

struct Visit {
  std::string playerId;
  std::vector<std::string> seedLines;
};

// A first visit of the real program on a fresh data folder, headless.
Visit firstVisit(const std::vector<std::string>& flags) {
  const std::string dir = testing_support::makeTempDir("vantry-seed");
  {
    std::ofstream cmds(dir + "/cmds");
    cmds << R"({"cmd":"step","frames":2})" << '\n'
         << R"({"cmd":"advance","seconds":1})" << '\n'
         << R"({"cmd":"press","object":"ButtonGDPRYes"})" << '\n'
         << R"({"cmd":"advance","seconds":2})" << '\n'
         << R"({"cmd":"object","name":"FirebaseController"})" << '\n'
         << R"({"cmd":"quit"})" << '\n';
  }
  std::string command = VANTRY_BINARY_DIR "/vantry --headless --offline --data-dir " + dir + "/data";
  for (const auto& f : flags) command += " " + f;
  command += " <" + dir + "/cmds 2>" + dir + "/log";
  Visit run;
  if (FILE* out = popen(command.c_str(), "r")) {
    char line[65536];
    while (std::fgets(line, sizeof line, out)) {
      json reply = json::parse(line, nullptr, false);
      if (reply.is_object() && reply.contains("components"))
        run.playerId = reply["components"]["FirebaseController"]["userId"].get<std::string>();
    }
    EXPECT_EQ(pclose(out), 0) << command;
  }
  std::ifstream log(dir + "/log");
  for (std::string l; std::getline(log, l);)
    if (l.find("seeded") != std::string::npos) run.seedLines.push_back(l);
  std::filesystem::remove_all(dir);
  return run;
}

TEST(KeepsItsWord, EveryInstallDrawsItsOwnRunAndSaysHowToReplayIt) {
  std::set<std::string> ids;
  std::string seed, idOfSeed;
  for (int i = 0; i < 3; ++i) {
    Visit r = firstVisit({});
    ASSERT_EQ(r.playerId.size(), 7u) << "no player id";
    ids.insert(r.playerId);
    ASSERT_EQ(r.seedLines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.seedLines[0], m, std::regex("replay with --seed ([0-9]+)")))
        << r.seedLines[0];
    seed = m[1];
    idOfSeed = r.playerId;
  }
  EXPECT_EQ(ids.size(), 3u) << "fresh installs drew the same player id";

  // The logged seed replays that run; a given seed says nothing about itself.
  Visit replay = firstVisit({"--seed", seed});
  EXPECT_EQ(replay.playerId, idOfSeed);
  EXPECT_TRUE(replay.seedLines.empty());
  EXPECT_EQ(firstVisit({"--seed", "7"}).playerId, firstVisit({"--seed", "7"}).playerId);
}

}  // namespace

namespace {

bool parse(std::vector<std::string> args, app::CommandLine& cl, std::string& error) {
  args.insert(args.begin(), "vantry");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), cl, error);
}

TEST(KeepsItsWord, TheSeedIsReadWholeOrRefused) {
  app::CommandLine cl;
  std::string error;
  ASSERT_TRUE(parse({"--headless"}, cl, error));
  EXPECT_TRUE(cl.app.seedFromEntropy);
  // Every seed the game can log must replay, the largest too.
  app::CommandLine given;
  ASSERT_TRUE(parse({"--seed", "18446744073709551615"}, given, error)) << error;
  EXPECT_FALSE(given.app.seedFromEntropy);
  EXPECT_EQ(given.app.seed, 18446744073709551615ULL);
  for (const char* bad : {"-1", "1.5", "1e3", "18446744073709551616", "", "12abc", " 5"}) {
    app::CommandLine cl2;
    error.clear();
    EXPECT_FALSE(parse({"--seed", bad}, cl2, error)) << bad;
    EXPECT_NE(error.find("--seed"), std::string::npos) << bad;
  }
}

}  // namespace
