// What a player's data folder meets between two runs of the game (a save copied in from another
// install, a journal put back, a damaged last good copy, a full disk, another program holding
// the store) must never cost the progress that can still be read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "BackendTestSupport.h"
#include "PrivateMounts.h"
#include "StoreGameSupport.h"
#include "support/TestGame.h"

using backend_test::inPrivateMounts;
using backend_test::LogLines;
using backend_test::onDisk;
using backend_test::openPrefs;
using backend_test::readFile;
using backend_test::setInt;
using backend_test::TempDir;
using backend_test::writeFile;
using nlohmann::json;
using platform::SqlitePreferencesBackend;
using testing_support::TestGame;

namespace {

std::string logOf(TestGame& g) {
  std::string all;
  const json reply = g.cmd({{"cmd", "log"}});
  for (const auto& line : reply["lines"]) all += line.get<std::string>() + "\n";
  return all;
}

// The journal as it stands while the game runs (it goes away when the game quits).
std::string journalOf(const std::string& dir) {
  std::string wal = readFile(dir + "/prefs.sqlite3-wal");
  EXPECT_GT(wal.size(), 32u) << "no journal beside the running store";
  return wal;
}

struct Counter {
  std::int64_t id = 0, commits = -1;
};

// The commit counter of a store file as it lies on disk, read without touching it.
Counter counterOf(const std::string& path) {
  Counter c;
  sqlite3* db = nullptr;
  const std::string uri = "file:" + path + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, commits FROM store_state", -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW) {
      c.id = sqlite3_column_int64(q, 0);
      c.commits = sqlite3_column_int64(q, 1);
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return c;
}

class StoreRecovery : public ::testing::Test {
 public:
  StoreRecovery() : dir_(testing_support::makeTempDir("vantry-recovery")) {}
  ~StoreRecovery() override { std::filesystem::remove_all(dir_); }

 protected:
  std::string folder(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// A save copied between installs is the player's progress, at once and at every later start; so
// is a store beside which another install's last good copy was dropped.
TEST_F(StoreRecovery, AStoreCopiedFromAnotherInstallIsAdopted) {
  const std::string a = folder("a"), b = folder("b"), c = folder("c");
  {
    TestGame g(onDisk(a));
    g.step();
    setInt(g, "STAGE", 21);
    setInt(g, "TOTALCOINS", 438);
    g.cmd({{"cmd", "quit"}});
  }
  for (const std::string& other : {b, c}) {
    TestGame g(onDisk(other));
    g.step(3);
    g.cmd({{"cmd", "quit"}});
  }
  ASSERT_TRUE(std::filesystem::exists(b + "/prefs.sqlite3.last-good"));
  std::filesystem::copy_file(a + "/prefs.sqlite3", b + "/prefs.sqlite3",
                             std::filesystem::copy_options::overwrite_existing);
  for (int start = 1; start <= 2; ++start) {
    TestGame g(onDisk(b));
    g.step(3);
    EXPECT_EQ(g.prefs().getInt("STAGE"), 21) << "start " << start;
    EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), 438) << "start " << start;
    const std::string log = logOf(g);
    EXPECT_EQ(log.find("moved aside"), std::string::npos) << log;
    g.cmd({{"cmd", "quit"}});
  }
  // Another install's copy beside a healthy store changes nothing.
  std::filesystem::copy_file(c + "/prefs.sqlite3.last-good", b + "/prefs.sqlite3.last-good",
                             std::filesystem::copy_options::overwrite_existing);
  TestGame g(onDisk(b));
  g.step(3);
  EXPECT_EQ(g.prefs().getInt("STAGE"), 21);
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), 438);
  EXPECT_FALSE(std::filesystem::exists(b + "/prefs.sqlite3.corrupt-1"));
}

// One long session in one scene: the copy follows the commits, and a journal from early in the
// session put back afterwards takes nothing away, nor is anything said of it that is not so.
TEST_F(StoreRecovery, ALongSessionKeepsItsCopyRecentAndAnEarlyJournalCostsNothing) {
  const std::string dir = folder("data");
  std::string early;
  {
    TestGame g(onDisk(dir));
    g.step();
    setInt(g, "TOTALCOINS", 1);
    early = journalOf(dir);
    for (int i = 2; i <= 600; ++i) setInt(g, "TOTALCOINS", i);
    g.cmd({{"cmd", "quit"}});
  }
  const Counter store = counterOf(dir + "/prefs.sqlite3"), copy = counterOf(dir + "/prefs.sqlite3.last-good");
  EXPECT_EQ(copy.id, store.id);
  EXPECT_GE(copy.commits, store.commits - 500) << "the copy is as old as the session";
  EXPECT_GE(copy.commits, 500);

  writeFile(dir + "/prefs.sqlite3-wal", early);
  TestGame g(onDisk(dir));
  g.step();
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), 600);
  const std::string log = logOf(g);
  EXPECT_EQ(log.find("held nothing newer"), std::string::npos) << log;
  EXPECT_NE(log.find("set aside"), std::string::npos) << log;
}

// A session shorter than the copy's interval, then the file damaged before the next start (cut
// to half its length): the copy taken as the game quit holds the session's last commit.
TEST_F(StoreRecovery, AShortSessionLeavesItsLastCommitInTheCopy) {
  const std::string dir = folder("data"), store = dir + "/prefs.sqlite3";
  {
    TestGame g(onDisk(dir));
    g.step();
    for (int stage = 2; stage <= 9; ++stage) setInt(g, "STAGE", stage);
    setInt(g, "TOTALCOINS", 77);
    g.cmd({{"cmd", "quit"}});
  }
  const Counter atQuit = counterOf(store);
  EXPECT_EQ(counterOf(store + ".last-good").commits, atQuit.commits);
  std::filesystem::resize_file(store, std::filesystem::file_size(store) / 2);

  TestGame g(onDisk(dir));
  g.step();
  EXPECT_EQ(g.prefs().getInt("STAGE"), 9) << logOf(g);
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), 77);
  EXPECT_TRUE(std::filesystem::exists(store + ".corrupt-1"));
}

// The store's own journal copied while the game ran, put back after the coins grew and one scene
// change: the journal is set aside with both counters said, and the coins stay.
TEST_F(StoreRecovery, AnOlderJournalOfTheStoreIsSetAside) {
  const std::string dir = folder("data");
  std::string old;
  {
    TestGame g(onDisk(dir));
    g.step();
    setInt(g, "TOTALCOINS", 1);
    old = journalOf(dir);
    setInt(g, "TOTALCOINS", 2918);
    ASSERT_TRUE(g.load("Trovary"));
    g.cmd({{"cmd", "quit"}});
  }
  ASSERT_FALSE(std::filesystem::exists(dir + "/prefs.sqlite3-wal"));
  writeFile(dir + "/prefs.sqlite3-wal", old);

  TestGame g(onDisk(dir));
  g.step();
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), 2918);
  const std::string log = logOf(g);
  EXPECT_NE(log.find("would take it back to commit"), std::string::npos) << log;
  // What was found is kept, as it was.
  EXPECT_TRUE(readFile(dir + "/prefs.sqlite3-wal.set-aside-1") == old);
}

struct CopyDamage {
  const char* name;
  std::string (*damage)(const std::string& copy);
};

// A last good copy that is no longer one is replaced by the next copy, never left for good.
class DamagedCopy : public StoreRecovery, public testing::WithParamInterface<CopyDamage> {};

TEST_P(DamagedCopy, IsReplacedByTheNextCopy) {
  const std::string dir = folder("data");
  {
    TestGame g(onDisk(dir));
    g.step();
    setInt(g, "STAGE", 11);
    g.cmd({{"cmd", "quit"}});
  }
  const std::string copy = dir + "/prefs.sqlite3.last-good";
  writeFile(copy, GetParam().damage(readFile(copy)));
  ASSERT_EQ(counterOf(copy).commits, -1);
  for (int start = 1; start <= 2; ++start) {
    TestGame g(onDisk(dir));
    g.step(3);
    setInt(g, "STAGE", 11 + start);
    EXPECT_EQ(logOf(g).find("could not be written"), std::string::npos);
    g.cmd({{"cmd", "quit"}});
  }
  const Counter store = counterOf(dir + "/prefs.sqlite3"), now = counterOf(copy);
  EXPECT_EQ(now.id, store.id);
  EXPECT_GT(now.commits, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCopy,
    testing::Values(CopyDamage{"RandomBytes",
                               [](const std::string&) {
                                 std::mt19937 rng(7);
                                 std::string bytes(12 * 1024, '\0');
                                 for (char& c : bytes) c = static_cast<char>(rng());
                                 return bytes;
                               }},
                    CopyDamage{"Truncated", [](const std::string& copy) { return copy.substr(0, 4096); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Fills the file system holding `folder` to the last byte.
void fill(const std::string& folder) {
  std::FILE* f = std::fopen((folder + "/filler").c_str(), "wb");
  if (!f) return;
  std::setvbuf(f, nullptr, _IONBF, 0);
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  std::fputc('x', f);
  std::fclose(f);
}

// A healthy store on a full disk shows its progress; commits wait for space and go through once
// there is some again.
TEST(StoreFullAtOpen, AStoreOnAFullDiskShowsItsProgressAndSavesOnceThereIsSpace) {
  TempDir dir;
  const std::string folder = dir.file("data");
  std::filesystem::create_directory(folder);
  const std::string source = dir.file("player.sqlite3");
  backend_test::store(source, backend_test::playerStore());
  json report = inPrivateMounts([&] {
    json r;
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8m") != 0)
      return json{{"skip", std::string("no tmpfs here: ") + std::strerror(errno)}};
    const std::string path = folder + "/prefs.sqlite3";
    std::filesystem::copy_file(source, path);
    fill(folder);
    LogLines log;
    {
      auto prefs = openPrefs(path, log);
      r["keys"] = prefs->all().size();
      r["stage"] = prefs->getInt("STAGE");
      prefs->setInt("STAGE", 131);
      r["committedWhileFull"] = prefs->commit();
      std::filesystem::remove(folder + "/filler");
      r["committedWithSpace"] = prefs->commit();
    }
    LogLines again;
    r["stageAfter"] = openPrefs(path, again)->getInt("STAGE");
    r["log"] = log.lines;
    return r;
  });
  if (report.contains("skip")) GTEST_SKIP() << report["skip"].get<std::string>();
  EXPECT_EQ(report["keys"], 259) << report.dump();
  EXPECT_EQ(report["stage"], 130) << report.dump();
  EXPECT_EQ(report["committedWhileFull"], false) << report.dump();
  EXPECT_EQ(report["committedWithSpace"], true) << report.dump();
  EXPECT_EQ(report["stageAfter"], 131) << report.dump();
  EXPECT_EQ(report.dump().find("cannot be read"), std::string::npos) << report.dump();
}

// Another program holds the store for 3 s as the game starts: the game waits for it, shows the
// progress and saves as usual.
TEST(StoreBusyAtOpen, AStoreHeldByAnotherProgramIsWaitedFor) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  backend_test::store(path, backend_test::playerStore());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    alarm(30);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      _exit(2);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    sleep(3);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  LogLines log;
  const auto started = std::chrono::steady_clock::now();
  auto prefs = openPrefs(path, log);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int status = 0;
  waitpid(holder, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(waited, 1.5);
  EXPECT_EQ(prefs->all().size(), 259u) << log.all();
  EXPECT_EQ(prefs->getInt("STAGE"), 130) << log.all();
  prefs->setInt("STAGE", 131);
  EXPECT_TRUE(prefs->commit()) << prefs->lastError();
  prefs.reset();
  LogLines again;
  EXPECT_EQ(openPrefs(path, again)->getInt("STAGE"), 131);
}

}  // namespace

namespace {

void commitStage(SqlitePreferencesBackend& backend, int stage) {
  platform::PrefMap change;
  change["STAGE"] = {platform::PrefKind::Int, stage, 0.0f, {}};
  backend.commit(change, {});
}

// 16 bytes flipped inside one creature's row: the file fails its check, every other row reads.
void damageOneRow(const std::string& path) {
  std::string bytes = readFile(path);
  size_t at = bytes.find("QTDcreature-2042-GL");
  ASSERT_NE(at, std::string::npos);
  for (size_t i = at - 3; i < at + 13; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  writeFile(path, bytes);
}

}  // namespace

struct CopyRace {
  const char* name;
  bool copyIsNewer;  // the copy was taken after the commits that the damaged file still holds
};

class DamagedStoreAndCopy : public testing::TestWithParam<CopyRace> {};

// A damaged store and a last good copy of it: whichever holds more commits of the store is what
// the new store holds; the copy never wins over rows that are newer than it.
TEST_P(DamagedStoreAndCopy, TheNewerOfTheTwoIsKept) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  backend_test::store(path, backend_test::playerStore());
  std::string older, copy;
  {
    LogLines log;
    SqlitePreferencesBackend backend(path, log.fn());
    backend.keepLastGoodCopy();
    commitStage(backend, 131);  // the copy is taken here
    older = readFile(path);     // not checkpointed yet: the file alone is still at stage 130
    copy = readFile(path + ".last-good");
    for (int stage = 132; stage <= 140; ++stage) commitStage(backend, stage);
  }
  // The run ended without closing the store (killed), so its copy is the one of stage 131.
  writeFile(path + ".last-good", copy);
  // A store file from before the copy is the older of the two.
  if (GetParam().copyIsNewer) writeFile(path, older);
  damageOneRow(path);

  LogLines log;
  auto prefs = openPrefs(path, log);
  EXPECT_EQ(prefs->getInt("STAGE"), GetParam().copyIsNewer ? 131 : 140) << log.all();
  EXPECT_EQ(prefs->getInt("TOTALCOINS"), 2918);
  EXPECT_EQ(log.contains("so the new store is that copy"), GetParam().copyIsNewer) << log.all();
  EXPECT_EQ(log.contains("keys saved"), !GetParam().copyIsNewer) << log.all();
  EXPECT_TRUE(log.contains("moved aside to " + path + ".corrupt-1")) << log.all();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStoreAndCopy,
                         testing::Values(CopyRace{"TheStoreIsNewer", false},
                                         CopyRace{"TheCopyIsNewer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another database's rollback journal, left hot by a process killed mid-transaction, dropped
// beside a store kept in WAL mode: SQLite would play it back into the store's file. It is set
// aside as it is, and the store opens whole.
TEST(StoreStrayJournal, ARollbackJournalBesideAWalStoreIsSetAside) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3"), other = dir.file("other.db");
  backend_test::store(path, backend_test::playerStore());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                         " WHERE i < 2000) INSERT INTO t SELECT i FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A cache too small for the transaction writes into the file before the commit.
    sqlite3* child = nullptr;
    sqlite3_open(other.c_str(), &child);
    sqlite3_exec(child, "PRAGMA cache_size = 1; BEGIN; UPDATE t SET x = x + 1", nullptr, nullptr, nullptr);
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string journal = readFile(other + "-journal");
  ASSERT_GT(journal.size(), 512u) << "no hot journal was left";
  writeFile(path + "-journal", journal);

  LogLines log;
  auto prefs = openPrefs(path, log);
  EXPECT_EQ(prefs->all().size(), 259u) << log.all();
  EXPECT_EQ(prefs->getInt("STAGE"), 130);
  EXPECT_TRUE(log.contains("set aside to " + path + "-journal.set-aside-1")) << log.all();
  EXPECT_EQ(readFile(path + "-journal.set-aside-1"), journal);
  EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));
}
