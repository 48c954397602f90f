// The game killed at random moments while it plays, restarted on the same data folder each time:
// the stored records must stay consistent after every restart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/backends/SqlitePreferencesBackend.h"
#include "support/TestGame.h"

// Handed to posix_spawn so the game inherits this process's environment; POSIX leaves the
// declaration to the program.
extern char** environ;

namespace {

// Values that may not fall from one restart to the next. The zero defaults serve as the baseline
// for the first round.
struct Snapshot {
  int stage = 0;
  int coins = 0;
  int reveals = 0;
};

// Opens the store as the game would and checks what a half-written reveal would break.
Snapshot checkStore(const std::string& dir, const Snapshot& before, int round) {
  std::vector<std::string> logLines;
  platform::SqlitePreferencesBackend backend(dir + "/prefs.sqlite3",
                                             [&](const std::string& l) { logLines.push_back(l); });
  platform::PrefMap m = backend.load();
  // A missing key, or one of another kind, reads as 0, so a store killed before its first save
  // passes as a fresh one.
  auto intOf = [&](const std::string& k) {
    auto it = m.find(k);
    return it != m.end() && it->second.kind == platform::PrefKind::Int ? it->second.i : 0;
  };
  for (auto& l : logLines) EXPECT_EQ(l.find("corrupt"), std::string::npos) << "round " << round << ": " << l;

  int sum = 0;
  for (auto& [k, v] : m) {
    // Per-creature counters are "QTD" plus a name with a hyphen, such as "QTDlion-0001-L"; plain
    // counters such as "QTDVOTE" are skipped. Cutting three characters gives the key of the
    // matching flag.
    if (k.rfind("QTD", 0) != 0 || k.find('-') == std::string::npos) continue;
    std::string name = k.substr(3);
    EXPECT_EQ(v.kind, platform::PrefKind::Int) << k;
    EXPECT_GT(v.i, 0) << k;
    auto flag = m.find(name);
    EXPECT_TRUE(flag != m.end() && flag->second.s == "true")
        << "round " << round << ": " << k << " without " << name;
    sum += v.i;
  }
  // The same pairing from the other side: a flag without its counter would also mean a
  // half-written reveal.
  for (auto& [k, v] : m) {
    bool creatureFlag = v.kind == platform::PrefKind::String && v.s == "true" &&
                        k.find('-') != std::string::npos && k.find("Egg") != 0;
    if (creatureFlag) {
      EXPECT_TRUE(m.count("QTD" + k)) << "round " << round << ": " << k << " without its counter";
    }
  }
  // One reveal raises the creature's count and both totals. With one creature at 2 and another at
  // 1, each total must be 3; a kill that split the write would show here.
  EXPECT_EQ(sum, intOf("TOTALZBT")) << "round " << round << ": per-creature counts and the total disagree";
  EXPECT_EQ(intOf("TOTALEGGSOPENED"), intOf("TOTALZBT")) << "round " << round;

  // A saved row is all or nothing: ten eggs with four keys each, so 40 keys once "GameplaySaves"
  // exists.
  if (m.count("GameplaySaves")) {
    for (int i = 1; i <= 10; ++i) {
      char egg[8];
      std::snprintf(egg, sizeof egg, "Egg%02d", i);
      for (auto suffix : {"Visible", "Type", "Diff", "Animal"})
        EXPECT_TRUE(m.count(std::string(egg) + suffix))
            << "round " << round << ": saved row lacks " << egg << suffix;
    }
  }

  Snapshot now{intOf("STAGE"), intOf("TOTALCOINS"), intOf("TOTALZBT")};
  EXPECT_GE(now.stage, before.stage) << "round " << round << ": STAGE was lowered";
  EXPECT_GE(now.coins, before.coins) << "round " << round << ": coins were lost";
  EXPECT_GE(now.reveals, before.reveals) << "round " << round << ": reveals were lost";
  return now;
}

pid_t startGame(const std::string& dir, int seed) {
  std::string bin = VANTRY_BINARY_DIR "/vantry";
  std::string seedText = std::to_string(seed);
  std::vector<std::string> args = {bin,   "--headless",   "--autoplay", "100000",    "--data-dir",
                                   dir,   "--seed",       seedText,     "--offline", "--ads-delay",
                                   "0.2", "--ads-length", "0.5"};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must stay unchanged until posix_spawn
  // returns. The list has to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawn reports failure through its return value, which becomes -1 here for the caller's
  // check.
  return rc == 0 ? pid : -1;
}

TEST(CrashSafety, KilledAtRandomMomentsTheStoreStaysConsistent) {
  int kills = 5;
  // Text that is not a number gives 0 from atoi, and max raises that to one round.
  if (const char* k = std::getenv("CRASH_KILLS")) kills = std::max(1, std::atoi(k));
  std::string dir = testing_support::makeTempDir("vantry-crash");
  // The fixed seed repeats the same waits in each run, though the point the game has reached by
  // then still varies with the machine.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> waitMs(300, 2500);
  Snapshot last;
  for (int round = 1; round <= kills; ++round) {
    pid_t pid = startGame(dir, round);
    ASSERT_GT(pid, 0) << "cannot start the game";
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs(rng)));
    int status = 0;
    // WNOHANG returns 0 while the game still runs. Another result means it ended before the kill,
    // which counts as a failure.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0) {
      kill(pid, SIGKILL);
      // Waits until the killed process is really gone, so the store is not opened while the game
      // could still write to it.
      waitpid(pid, &status, 0);
    } else {
      ADD_FAILURE() << "round " << round << ": the game stopped by itself (status " << status << ")";
    }
    last = checkStore(dir, last, round);
  }
  EXPECT_GT(last.reveals, 0) << "the game never revealed a creature, so nothing was really tested";
  std::filesystem::remove_all(dir);
}

}  // namespace
