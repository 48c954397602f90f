// A long autoplay run from a fixed seed must play exactly as the recorded one: the same progress
// lines and the same store at the end. Engine work that changes play shows up here.
//
// Recorded with scripts/autoplay-fixture, which runs this test in writing mode.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestGame.h"

namespace {

constexpr int kStages = 100;
constexpr int kSeed = 7;
const char* kFixture = VANTRY_SOURCE_DIR "/tests/autoplay/autoplay-100-stages.txt";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The progress lines without their wall-clock times.
std::string progressOf(const std::string& out) {
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line)) {
    auto at = line.find(" elapsed ");
    if (at != std::string::npos) line.erase(at);
    kept += line + "\n";
  }
  return kept;
}

// Every key with its kind and value as SQLite quotes it; the calendar dates of the run are masked.
std::string storeOf(const std::string& file) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "unreadable store\n";
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, kind, quote(value) FROM prefs ORDER BY key", -1, &st, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      std::string kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      std::string value = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      if (key.rfind("DATE_", 0) == 0) value = "<date>";
      out += key + "|" + kind + "|" + value + "\n";
    }
  } else {
    out = std::string("no prefs table: ") + sqlite3_errmsg(db) + "\n";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

TEST(AutoplayReplay, HundredStagesFromAFixedSeedPlayAsRecorded) {
  const char* other = std::getenv("VANTRY_AUTOPLAY_BINARY");
  std::string bin = other && *other ? other : VANTRY_BINARY_DIR "/vantry";
  std::string dir = testing_support::makeTempDir("vantry-autoplay");
  // The web lookups go to a port nothing listens on, so that a companion service running on this
  // machine cannot change the run.
  std::string cmd = "'" + bin + "' --headless --offline --seed " + std::to_string(kSeed) + " --autoplay " +
                    std::to_string(kStages) + " --data-dir '" + dir +
                    "' --datetime-url http://127.0.0.1:1/qel_ws.php --location-url http://127.0.0.1:1/json"
                    " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    EXPECT_EQ(rc, 0) << "autoplay exited with " << rc;
  } else {
    FAIL() << "cannot run " << bin;
  }
  std::string run = progressOf(out) + "--- store\n" + storeOf(dir + "/prefs.sqlite3");
  std::filesystem::remove_all(dir);

  if (std::getenv("VANTRY_WRITE_FIXTURE")) {
    std::ofstream(kFixture, std::ios::binary) << run;
    GTEST_SKIP() << "recorded " << kFixture;
  }
  std::string recorded = readAll(kFixture);
  ASSERT_FALSE(recorded.empty()) << "no recording at " << kFixture
                                 << "; make one with scripts/autoplay-fixture";
  EXPECT_EQ(run, recorded);
}

}  // namespace
