/*
 * Checks the SQLite preference store through real files: values are set and committed, then read
 * by another store opened on the same path, so only what reached the file counts. Other tests give
 * the store a damaged file, a foreign database, a missing folder or a locked file, and check the
 * values, the pending state or the log. One test kills a child process that commits without pause,
 * to show that a commit lands whole or not at all. The last one runs the same body over several
 * table layouts created by raw SQLite calls.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "BackendTestSupport.h"
#include "platform/backends/SqlitePreferencesBackend.h"

using backend_test::LogLines;
using backend_test::openPrefs;
using backend_test::TempDir;
using platform::Preferences;
using platform::SqlitePreferencesBackend;

namespace {

// Makes a well-formed SQLite file that lacks the store's tables. A failed ASSERT leaves only this
// helper, not the test that called it.
void makeForeignDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
}

}  // namespace

TEST(SqlitePreferencesBackend, ValuesSurviveARestart) {
  TempDir dir;
  LogLines log;
  const std::string path = dir.file("prefs.sqlite3");
  {
    auto prefs = openPrefs(path, log);
    prefs->setInt("STAGE", 12);
    // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    prefs->setInt("NEGATIVE", -2147483647 - 1);
    prefs->setFloat("TOTALTIMEGameplay", 3.25f);
    // The smallest normal float; it has to come back exactly, not rounded or flushed to zero.
    prefs->setFloat("TINY", 1.17549435e-38f);
    prefs->setString("GDPR", "0");
    // The quote and the SQL inside the value must be stored as text and never run as part of a
    // statement.
    prefs->setString("Name", "Côte d'Ivoire; DROP TABLE prefs; --");
    prefs->setString("Empty", "");
    prefs->setString("Gone", "x");
    ASSERT_TRUE(prefs->commit());
    // Removed in a commit of its own, so the row is already in the file and has to be deleted
    // there.
    prefs->remove("Gone");
    ASSERT_TRUE(prefs->commit());
  }
  auto prefs = openPrefs(path, log);
  EXPECT_EQ(prefs->getInt("STAGE"), 12);
  EXPECT_EQ(prefs->getInt("NEGATIVE"), -2147483647 - 1);
  EXPECT_EQ(prefs->getFloat("TOTALTIMEGameplay"), 3.25f);
  EXPECT_EQ(prefs->getFloat("TINY"), 1.17549435e-38f);
  EXPECT_EQ(prefs->getString("GDPR"), "0");
  EXPECT_EQ(prefs->getString("Name"), "Côte d'Ivoire; DROP TABLE prefs; --");
  EXPECT_TRUE(prefs->has("Empty"));
  EXPECT_FALSE(prefs->has("Gone"));
  // Eight keys were set and one was removed; the empty string still counts as a value.
  EXPECT_EQ(prefs->all().size(), 7u);
  EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(SqlitePreferencesBackend, UncommittedWritesAreNotStored) {
  TempDir dir;
  LogLines log;
  const std::string path = dir.file("prefs.sqlite3");
  {
    auto prefs = openPrefs(path, log);
    prefs->setInt("A", 1);
    ASSERT_TRUE(prefs->commit());
    // These two changes are dropped when the store closes, because closing does not commit.
    prefs->setInt("A", 2);
    prefs->setInt("B", 3);
  }
  auto prefs = openPrefs(path, log);
  EXPECT_EQ(prefs->getInt("A"), 1);
  EXPECT_FALSE(prefs->has("B"));
}

TEST(SqlitePreferencesBackend, AKeyReadAsAnotherKindGivesTheDefault) {
  TempDir dir;
  LogLines log;
  const std::string path = dir.file("prefs.sqlite3");
  {
    auto prefs = openPrefs(path, log);
    prefs->setString("HammerVisible", "true");
    prefs->setInt("STAGE", 4);
    prefs->setFloat("COMUNS", 2.5f);
    ASSERT_TRUE(prefs->commit());
  }
  auto prefs = openPrefs(path, log);
  // A stored value is not converted to another kind: the int 4 read as a float gives the default
  // -1, not 4.0.
  EXPECT_EQ(prefs->getInt("HammerVisible", 7), 7);
  EXPECT_EQ(prefs->getFloat("HammerVisible", 1.5f), 1.5f);
  EXPECT_EQ(prefs->getString("STAGE", "none"), "none");
  EXPECT_EQ(prefs->getFloat("STAGE", -1.0f), -1.0f);
  EXPECT_EQ(prefs->getInt("COMUNS", 9), 9);
  EXPECT_EQ(prefs->getString("HammerVisible"), "true");
}

TEST(SqlitePreferencesBackend, AKeyChangesKindAcrossCommits) {
  TempDir dir;
  LogLines log;
  const std::string path = dir.file("prefs.sqlite3");
  {
    auto prefs = openPrefs(path, log);
    prefs->setInt("K", 5);
    ASSERT_TRUE(prefs->commit());
    // The commit has to replace the kind along with the value, or the text would be stored under
    // the int kind.
    prefs->setString("K", "five");
    ASSERT_TRUE(prefs->commit());
  }
  auto prefs = openPrefs(path, log);
  EXPECT_EQ(prefs->getInt("K", -1), -1);
  EXPECT_EQ(prefs->getString("K"), "five");
}

TEST(SqlitePreferencesBackend, ACorruptFileIsMovedAsideAndAFreshStoreStarts) {
  TempDir dir;
  LogLines log;
  const std::string path = dir.file("prefs.sqlite3");
  const std::string garbage = "this is not a database, just some bytes \x01\x02\x03";
  // Plain text without an SQLite header, so the file cannot be opened as a database at all.
  backend_test::writeFile(path, garbage);

  {
    auto prefs = openPrefs(path, log);
    EXPECT_TRUE(prefs->all().empty());
    EXPECT_TRUE(log.contains("moved aside")) << log.all();
    // The fresh store must be able to save in the same session, not just after a restart.
    prefs->setInt("STAGE", 2);
    ASSERT_TRUE(prefs->commit());
  }
  EXPECT_EQ(backend_test::readFile(path + ".corrupt-1"), garbage);
  auto prefs = openPrefs(path, log);
  EXPECT_EQ(prefs->getInt("STAGE"), 2);

  // A second damaged store goes to the next free name; the first one stays as it was.
  prefs.reset();
  // The store is closed by now, so the file is not overwritten beneath an open connection.
  backend_test::writeFile(path, "garbage again");
  // Drops the lines of the first recovery, so the check below sees only the second.
  log.lines.clear();
  prefs = openPrefs(path, log);
  EXPECT_TRUE(prefs->all().empty());
  EXPECT_EQ(backend_test::readFile(path + ".corrupt-1"), garbage);
  EXPECT_EQ(backend_test::readFile(path + ".corrupt-2"), "garbage again");
  EXPECT_TRUE(log.contains(".corrupt-2")) << log.all();
}

TEST(SqlitePreferencesBackend, ADatabaseOfAnotherSchemaIsMovedAside) {
  TempDir dir;
  LogLines log;
  const std::string path = dir.file("prefs.sqlite3");
  makeForeignDatabase(path);
  auto prefs = openPrefs(path, log);
  EXPECT_TRUE(prefs->all().empty());
  EXPECT_TRUE(log.contains("moved aside")) << log.all();
  EXPECT_TRUE(std::filesystem::exists(path + ".corrupt-1"));
  prefs->setInt("A", 1);
  EXPECT_TRUE(prefs->commit());
}

TEST(SqlitePreferencesBackend, AStoreThatCannotOpenKeepsValuesInMemory) {
  TempDir dir;
  LogLines log;
  // SQLite creates a missing file but not a missing folder, so this open fails.
  auto prefs = openPrefs(dir.file("missing-folder/prefs.sqlite3"), log);
  EXPECT_TRUE(log.contains("unavailable")) << log.all();
  prefs->setInt("A", 1);
  // With no file behind it, a commit reports failure and the change stays pending, yet it can
  // still be read from memory.
  EXPECT_FALSE(prefs->commit());
  EXPECT_TRUE(prefs->dirty());
  EXPECT_EQ(prefs->getInt("A"), 1);
}

TEST(SqlitePreferencesBackend, ACommitBlockedByAnotherWriterWritesNothingAndStaysPending) {
  TempDir dir;
  LogLines log;
  const std::string path = dir.file("prefs.sqlite3");
  auto prefs = openPrefs(path, log);
  prefs->setInt("A", 1);
  ASSERT_TRUE(prefs->commit());

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // Takes the write lock at once without changing anything, so the store's own commit cannot get
  // it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  prefs->setInt("A", 2);
  prefs->setInt("B", 2);
  EXPECT_FALSE(prefs->commit());
  EXPECT_TRUE(prefs->dirty());
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  {
    // A new store sees only what is in the file: neither the update of A nor the new key B got
    // through.
    auto reader = openPrefs(path, log);
    EXPECT_EQ(reader->getInt("A"), 1);
    EXPECT_FALSE(reader->has("B"));
  }
  // Nothing is set again before this retry, so it can only write the values kept from the failed
  // commit.
  EXPECT_TRUE(prefs->commit());
  auto reader = openPrefs(path, log);
  EXPECT_EQ(reader->getInt("A"), 2);
  EXPECT_EQ(reader->getInt("B"), 2);
}

// A child commits frames of many keys, each key holding the frame's number, and is killed
// with SIGKILL at a random moment; every key must then hold the same frame.
TEST(SqlitePreferencesBackend, AProcessKilledWhileCommittingLeavesWholeFrames) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  constexpr int kKeys = 300;
  constexpr int kRounds = 8;
  // A fixed seed repeats the same series of delays on each run, though where a kill lands still
  // depends on the machine.
  std::mt19937 rng(12345);
  int lastFrame = 0;

  for (int round = 0; round < kRounds; ++round) {
    // The child sends one byte through this pipe once it has committed three frames, so the kill
    // cannot come before there is something to check.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      alarm(60);  // never outlive a parent that failed before its kill
      LogLines childLog;
      // Opened after the fork, since an SQLite connection must not be carried into a child; the
      // parent's store from the round before is already closed.
      Preferences prefs(std::make_unique<SqlitePreferencesBackend>(path, childLog.fn()));
      int first = prefs.getInt("frame", 0) + 1;
      // This loop ends only by a signal or by _exit, which skips the exit handlers and buffers
      // inherited from the parent.
      for (int frame = first;; ++frame) {
        for (int k = 0; k < kKeys; ++k) prefs.setInt("key" + std::to_string(k), frame);
        prefs.setInt("frame", frame);
        if (!prefs.commit()) _exit(3);
        if (frame == first + 2 && write(ready[1], "r", 1) != 1) _exit(4);
      }
    }
    // While the parent held its own write end, the read below would never see end of file if the
    // child died early.
    close(ready[1]);
    char c = 0;
    ssize_t got = read(ready[0], &c, 1);
    close(ready[0]);
    // Waits up to 30 milliseconds, so that the kill falls at different points of a commit from
    // round to round.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(got, 1) << "child stopped before committing: status " << status;
    // An exit code of 3 or 4, or death by the alarm, means the child stopped by itself and the
    // round proves nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    LogLines log;
    Preferences prefs(std::make_unique<SqlitePreferencesBackend>(path, log.fn()));
    EXPECT_TRUE(log.lines.empty()) << log.all();
    int frame = prefs.getInt("frame", -1);
    // The child starts at lastFrame + 1 and signals after two more frames, so in the first round
    // at least frame 3 must be stored.
    EXPECT_GE(frame, lastFrame + 3);
    int mismatched = 0;
    // Each key that differs from the stored frame adds one; a commit written only in part would
    // leave keys from two frames.
    for (int k = 0; k < kKeys; ++k) mismatched += prefs.getInt("key" + std::to_string(k), -1) != frame;
    ASSERT_EQ(mismatched, 0) << "round " << round << ", frame " << frame;
    lastFrame = frame;
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));
}

namespace {

// The name becomes the last part of the generated test name, so it may hold only letters, digits
// and underscores.
struct Layout {
  const char* name;
  const char* sql;  // the tables as that version of the game made them, with two rows
};

// Counts the instructions called `opcode` in SQLite's program for a statement. EXPLAIN lists that
// program one row at a time, with the name in column 1, and does not run the statement. Returns -1
// if the statement does not compile, so that an error cannot pass for a count of 0.
int opcodes(sqlite3* db, const char* sql, const std::string& opcode) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, (std::string("EXPLAIN ") + sql).c_str(), -1, &q, nullptr) != SQLITE_OK)
    return -1;
  int n = 0;
  while (sqlite3_step(q) == SQLITE_ROW)
    n += opcode == reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
  sqlite3_finalize(q);
  return n;
}

}  // namespace

class StoreLayouts : public testing::TestWithParam<Layout> {};

// Stores of every earlier layout open as they are: their rows read back, nothing is moved or
// said, and from then on each write checks its kind without an ephemeral table.
TEST_P(StoreLayouts, AStoreOfAnEarlierLayoutOpensAsItIs) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  // Builds the file without the store's help, so the store meets these tables for the first time
  // when it opens them below.
  ASSERT_EQ(sqlite3_exec(raw, GetParam().sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);

  LogLines log;
  {
    auto prefs = openPrefs(path, log);
    EXPECT_EQ(prefs->getInt("STAGE"), 130);
    EXPECT_EQ(prefs->getString("GDPR"), "1");
    EXPECT_EQ(prefs->all().size(), 2u);
    // A write through the store shows that the old tables can be updated as well as read.
    prefs->setInt("STAGE", 131);
    EXPECT_TRUE(prefs->commit());
  }
  EXPECT_TRUE(log.lines.empty()) << log.all();
  EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));

  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  const char* upsert =
      "INSERT INTO prefs (key, kind, value) VALUES ('K', 'int', 1)"
      " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
  // The count must be 0 for the layouts that spell their check with IN as well as for the one that
  // uses OR.
  EXPECT_EQ(opcodes(raw, upsert, "OpenEphemeral"), 0);
  // The check still holds every row to a known kind.
  EXPECT_NE(sqlite3_exec(raw, "INSERT INTO prefs VALUES ('BAD', 'bogus', 1)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  LogLines again;
  // The 131 committed above must survive another opening, again without a word in the log.
  EXPECT_EQ(openPrefs(path, again)->getInt("STAGE"), 131);
  EXPECT_TRUE(again.lines.empty()) << again.all();
}

// The first two layouts spell the kind check with IN and the last one with OR; the first also has
// no store_state table and does not switch to WAL. All hold the same two rows, STAGE 130 and GDPR
// '1', because the test body expects exactly those.
INSTANTIATE_TEST_SUITE_P(
    Versions, StoreLayouts,
    testing::Values(
        Layout{"BeforeTheCommitCounter",
               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
               " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')), value) WITHOUT ROWID;"
               "INSERT INTO prefs VALUES ('STAGE', 'int', 130), ('GDPR', 'string', '1')"},
        Layout{"WithTheCommitCounter",
               "PRAGMA journal_mode = WAL;"
               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
               " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')), value) WITHOUT ROWID;"
               "CREATE TABLE store_state (id INTEGER NOT NULL, commits INTEGER NOT NULL);"
               "INSERT INTO store_state VALUES (77, 41);"
               "INSERT INTO prefs VALUES ('STAGE', 'int', 130), ('GDPR', 'string', '1')"},
        Layout{"Current",
               "PRAGMA journal_mode = WAL;"
               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
               " kind TEXT NOT NULL CHECK (kind = 'int' OR kind = 'float' OR kind = 'string'), value) "
               "WITHOUT ROWID;"
               "CREATE TABLE store_state (id INTEGER NOT NULL, commits INTEGER NOT NULL);"
               "INSERT INTO store_state VALUES (77, 41);"
               "INSERT INTO prefs VALUES ('STAGE', 'int', 130), ('GDPR', 'string', '1')"}),
    [](const auto& info) { return std::string(info.param.name); });
