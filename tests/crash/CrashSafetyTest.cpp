// The game killed at random moments while it plays, restarted on the same data folder each time,
// and between some of the runs the folder meets what a player's may: a journal put back from an
// earlier run, a journal of another install, the store copied into a new install, a full disk.
// The stored records must stay consistent after every restart, and the stage and coins the game
// loads must never fall below the last ones it reported (each reported value was committed in an
// earlier frame, unless the disk was full).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "platform/backends/SqlitePreferencesBackend.h"
#include "support/Files.h"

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
Snapshot checkStore(const std::string& dir, const Snapshot& floor, const std::string& round) {
  std::vector<std::string> logLines;
  platform::SqlitePreferencesBackend backend(dir + "/prefs.sqlite3",
                                             [&](const std::string& l) { logLines.push_back(l); });
  platform::PrefMap m = backend.load();
  auto intOf = [&](const std::string& k) {
    auto it = m.find(k);
    return it != m.end() && it->second.kind == platform::PrefKind::Int ? it->second.i : 0;
  };
  for (auto& l : logLines) EXPECT_EQ(l.find("corrupt"), std::string::npos) << round << ": " << l;

  int sum = 0;
  for (auto& [k, v] : m) {
    if (k.rfind("QTD", 0) != 0 || k.find('-') == std::string::npos) continue;
    std::string name = k.substr(3);
    EXPECT_EQ(v.kind, platform::PrefKind::Int) << k;
    EXPECT_GT(v.i, 0) << k;
    auto flag = m.find(name);
    EXPECT_TRUE(flag != m.end() && flag->second.s == "true") << round << ": " << k << " without " << name;
    sum += v.i;
  }
  for (auto& [k, v] : m) {
    bool creatureFlag = v.kind == platform::PrefKind::String && v.s == "true" &&
                        k.find('-') != std::string::npos && k.find("Egg") != 0;
    if (creatureFlag) {
      EXPECT_TRUE(m.count("QTD" + k)) << round << ": " << k << " without its counter";
    }
  }
  EXPECT_EQ(sum, intOf("TOTALZBT")) << round << ": per-creature counts and the total disagree";
  EXPECT_EQ(intOf("TOTALEGGSOPENED"), intOf("TOTALZBT")) << round;

  if (m.count("GameplaySaves")) {
    for (int i = 1; i <= 10; ++i) {
      char egg[8];
      std::snprintf(egg, sizeof egg, "Egg%02d", i);
      for (auto suffix : {"Visible", "Type", "Diff", "Animal"})
        EXPECT_TRUE(m.count(std::string(egg) + suffix)) << round << ": saved row lacks " << egg << suffix;
    }
  }

  Snapshot now{intOf("STAGE"), intOf("TOTALCOINS"), intOf("TOTALZBT")};
  EXPECT_GE(now.stage, floor.stage) << round << ": STAGE fell below what was committed";
  EXPECT_GE(now.coins, floor.coins) << round << ": coins fell below what was committed";
  EXPECT_GE(now.reveals, floor.reveals) << round << ": reveals were lost";
  return now;
}

struct Game {
  pid_t pid = -1;
  int out = -1;  // the game's standard output: its progress lines
};

Game startGame(const std::string& dir, int seed) {
  std::string bin = VANTRY_BINARY_DIR "/vantry";
  std::string seedText = std::to_string(seed);
  std::vector<std::string> args = {bin,   "--headless",   "--autoplay", "100000",    "--data-dir",
                                   dir,   "--seed",       seedText,     "--offline", "--ads-delay",
                                   "0.2", "--ads-length", "0.5"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  Game g;
  int rc = posix_spawn(&g.pid, bin.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return {};
  }
  g.out = pipeFds[0];
  return g;
}

// The last whole "stage S coins C ..." line the game printed, after it died.
Snapshot lastReported(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  Snapshot s;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (lines.eof()) break;  // cut off by the kill
    int stage = 0, coins = 0;
    if (std::sscanf(line.c_str(), "stage %d coins %d", &stage, &coins) == 2) s = Snapshot{stage, coins, 0};
  }
  return s;
}

// A journal left beside the store by a kill: the store's own now, an older one of it later.
std::string journalBeside(const std::string& dir) {
  return testing_support::readFile(dir + "/prefs.sqlite3-wal");
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Fills the file system of `dir` to the last byte; false when it could not.
bool fillDisk(const std::string& dir) {
  std::FILE* f = std::fopen((dir + "/filler").c_str(), "wb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);
  const std::string block(65536, 'x');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  while (std::fputc('x', f) != EOF) {
  }
  std::fclose(f);
  return true;
}

// A file system of its own for the data folders, so that it can be filled: a tmpfs in a mount
// namespace of this test process alone. Empty when none can be had here.
std::string ownFileSystem(const std::string& under) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "";
  if (mount("tmpfs", under.c_str(), "tmpfs", 0, "size=24m") != 0) return "";
  return under;
}

enum class Event { Plain, OlderJournal, ForeignJournal, CopiedStore, FullDisk };
const char* nameOf(Event e) {
  switch (e) {
    case Event::Plain:
      return "plain";
    case Event::OlderJournal:
      return "older journal";
    case Event::ForeignJournal:
      return "foreign journal";
    case Event::CopiedStore:
      return "copied store";
    case Event::FullDisk:
      return "full disk";
  }
  return "?";
}

TEST(CrashSafety, KilledAtRandomMomentsTheProgressNeverGoesBack) {
  int kills = 24;
  if (const char* k = std::getenv("CRASH_KILLS")) kills = std::max(1, std::atoi(k));
  const std::string root = testing_support::makeTempDir("vantry-crash");
  const bool ownFs = !ownFileSystem(root).empty();
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> waitMs(300, 2500);

  // Another install's journal, caught the way a kill leaves it.
  std::string foreign;
  {
    const std::string other = root + "/other";
    std::filesystem::create_directory(other);
    for (int tries = 0; tries < 5 && foreign.size() <= 32; ++tries) {
      Game g = startGame(other, 999 + tries);
      ASSERT_GT(g.pid, 0) << "cannot start the game";
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      kill(g.pid, SIGKILL);
      waitpid(g.pid, nullptr, 0);
      close(g.out);
      foreign = journalBeside(other);
    }
    std::filesystem::remove_all(other);
  }

  int install = 1;
  std::string dir = root + "/install-1";
  std::filesystem::create_directory(dir);
  std::string older;  // a journal of this store from an earlier round
  Snapshot floor, last;
  std::map<Event, int> counts;
  for (int round = 1; round <= kills; ++round) {
    Event event = Event::Plain;
    if (round > 2) {
      int pick = std::uniform_int_distribution<int>(0, 9)(rng);
      if (pick == 5 && older.size() > 32) event = Event::OlderJournal;
      if (pick == 6 && foreign.size() > 32) event = Event::ForeignJournal;
      if (pick == 7) event = Event::CopiedStore;
      if (pick >= 8 && ownFs) event = Event::FullDisk;
    }
    ++counts[event];
    const std::string where = "round " + std::to_string(round) + " (" + nameOf(event) + ")";
    switch (event) {
      case Event::OlderJournal:
        writeFile(dir + "/prefs.sqlite3-wal", older);
        break;
      case Event::ForeignJournal:
        writeFile(dir + "/prefs.sqlite3-wal", foreign);
        break;
      case Event::CopiedStore: {
        const std::string next = root + "/install-" + std::to_string(++install);
        std::filesystem::create_directory(next);
        std::filesystem::copy_file(dir + "/prefs.sqlite3", next + "/prefs.sqlite3");
        std::filesystem::remove_all(dir);
        dir = next;
        break;
      }
      case Event::FullDisk:
        ASSERT_TRUE(fillDisk(root)) << where;
        break;
      case Event::Plain:
        break;
    }
    Game g = startGame(dir, round);
    ASSERT_GT(g.pid, 0) << "cannot start the game";
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs(rng)));
    int status = 0;
    pid_t done = waitpid(g.pid, &status, WNOHANG);
    if (done == 0) {
      kill(g.pid, SIGKILL);
      waitpid(g.pid, &status, 0);
    } else {
      ADD_FAILURE() << where << ": the game stopped by itself (status " << status << ")";
    }
    const Snapshot reported = lastReported(g.out);
    if (event == Event::FullDisk) std::filesystem::remove(root + "/filler");
    // On a full disk the reported values may never have reached the store; everywhere else they did.
    if (event != Event::FullDisk) {
      floor.stage = std::max(floor.stage, reported.stage);
      floor.coins = std::max(floor.coins, reported.coins);
    }
    if (std::string wal = journalBeside(dir); wal.size() > 32) older = wal;
    last = checkStore(dir, floor, where);
    floor.stage = std::max(floor.stage, last.stage);
    floor.coins = std::max(floor.coins, last.coins);
    floor.reveals = std::max(floor.reveals, last.reveals);
  }
  std::cout << "crash campaign: " << kills << " kills;";
  for (const auto& [event, n] : counts) std::cout << " " << nameOf(event) << " " << n << ";";
  std::cout << " reached stage " << last.stage << " with " << last.coins << " coins"
            << (ownFs ? "" : " (no file system of its own here: no full-disk rounds)") << "\n";
  EXPECT_GT(last.reveals, 0) << "the game never revealed a creature, so nothing was really tested";
  if (ownFs) umount2(root.c_str(), MNT_DETACH);
  std::filesystem::remove_all(root);
}

}  // namespace
