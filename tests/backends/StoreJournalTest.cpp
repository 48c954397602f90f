// A write-ahead log that is not the store's own, put beside it between two runs of the game:
// the game must notice, set it aside and say so, never play on with what that journal makes of
// the store.
#include <gtest/gtest.h>

#include <filesystem>

#include "BackendTestSupport.h"
#include "StoreGameSupport.h"
#include "support/TestGame.h"

using backend_test::onDisk;
using backend_test::readFile;
using backend_test::setInt;
using backend_test::writeFile;
using nlohmann::json;
using testing_support::TestGame;

namespace {

// The journal as it stands while the game runs (it goes away when the game quits).
std::string journalOf(const std::string& dir) {
  std::string wal = readFile(dir + "/prefs.sqlite3-wal");
  EXPECT_GT(wal.size(), 32u) << "no journal beside the running store";
  return wal;
}

std::string logOf(TestGame& g) {
  std::string all;
  const json reply = g.cmd({{"cmd", "log"}});
  for (const auto& line : reply["lines"]) all += line.get<std::string>() + "\n";
  return all;
}

class StoreJournal : public ::testing::Test {
 public:
  StoreJournal() : dir_(testing_support::makeTempDir("vantry-journal")) {}
  ~StoreJournal() override { std::filesystem::remove_all(dir_); }

 protected:
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

TEST_F(StoreJournal, AnOlderJournalOfTheSameStoreIsNotReplayed) {
  std::string old;
  {
    TestGame g(onDisk(dir()));
    g.step();
    setInt(g, "TOTALCOINS", 1);
    old = journalOf(dir());
    // Play moves on through scenes; the coins grow.
    for (const char* scene : {"Gameplay", "Trovary", "Videos", "Splash"}) {
      ASSERT_TRUE(g.load(scene));
      g.step(3);
    }
    setInt(g, "TOTALCOINS", 2918);
    ASSERT_TRUE(g.load("Trovary"));
    g.step(3);
    g.cmd({{"cmd", "quit"}});
  }
  ASSERT_FALSE(std::filesystem::exists(dir() + "/prefs.sqlite3-wal"));
  writeFile(dir() + "/prefs.sqlite3-wal", old);

  TestGame g(onDisk(dir()));
  g.step();
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), 2918);
  std::string log = logOf(g);
  EXPECT_NE(log.find("would take it back to commit"), std::string::npos) << log;
  // What was found is kept aside, as it was.
  EXPECT_TRUE(readFile(dir() + "/prefs.sqlite3-wal.set-aside-1") == old);
  EXPECT_FALSE(std::filesystem::exists(dir() + "/prefs.sqlite3.corrupt-1"));
}

TEST_F(StoreJournal, AJournalOfAnotherDatabaseIsNotReplayed) {
  platform::PrefMap mine;
  {
    TestGame g(onDisk(dir()));
    g.step();
    for (int i = 0; i < 259; ++i) g.prefs().setInt("KEY" + std::to_string(i), i * 7);
    ASSERT_TRUE(g.load("Gameplay"));
    g.step(3);
    mine = g.prefs().all();
    g.cmd({{"cmd", "quit"}});
  }
  // Another install's store, 50 keys of its own, caught while it runs.
  std::string foreign;
  {
    TestGame other(onDisk(dir() + "/other"));
    other.step();
    for (int i = 0; i < 50; ++i) other.prefs().setInt("OTHER" + std::to_string(i), -i);
    ASSERT_TRUE(other.prefs().commit());
    foreign = journalOf(dir() + "/other");
  }
  writeFile(dir() + "/prefs.sqlite3-wal", foreign);

  TestGame g(onDisk(dir()));
  std::string log = logOf(g);
  EXPECT_NE(log.find("belongs to another store"), std::string::npos) << log;
  EXPECT_TRUE(readFile(dir() + "/prefs.sqlite3-wal.set-aside-1") == foreign);
  EXPECT_FALSE(g.prefs().has("OTHER1"));
  for (int i = 0; i < 259; ++i) EXPECT_EQ(g.prefs().getInt("KEY" + std::to_string(i), -1), i * 7) << i;
  EXPECT_EQ(g.prefs().getInt("PLAYEDTIMES"), mine.at("PLAYEDTIMES").i);
}

// A player who deletes the store to start over starts over: the copy of the old store is not
// brought back, and the next copy is of the new store.
TEST_F(StoreJournal, ADeletedStoreStartsFresh) {
  {
    TestGame g(onDisk(dir()));
    g.step();
    setInt(g, "TOTALCOINS", 500);
    ASSERT_TRUE(g.load("Gameplay"));
    g.step(3);
    g.cmd({{"cmd", "quit"}});
  }
  ASSERT_TRUE(std::filesystem::exists(dir() + "/prefs.sqlite3.last-good"));
  std::filesystem::remove(dir() + "/prefs.sqlite3");
  {
    TestGame g(onDisk(dir()));
    g.step();
    EXPECT_FALSE(g.prefs().has("TOTALCOINS"));
    setInt(g, "STAGE", 2);
    g.cmd({{"cmd", "quit"}});
  }
  TestGame g(onDisk(dir()));
  g.step();
  EXPECT_FALSE(g.prefs().has("TOTALCOINS"));
  EXPECT_EQ(g.prefs().getInt("STAGE"), 2);
  std::string log = logOf(g);
  EXPECT_EQ(log.find("last good copy"), std::string::npos) << log;
}

}  // namespace
