// Every step of the store's recovery, with the process killed just before it: the next start must
// still find the newest progress, and the one after it find nothing left to mend.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "BackendTestSupport.h"
#include "platform/backends/SqlitePreferencesBackend.h"

using backend_test::LogLines;
using backend_test::openPrefs;
using backend_test::TempDir;
using platform::PrefMap;
using platform::SqlitePreferencesBackend;

namespace {

const char* killStep = nullptr;
int killOccurrence = 0;

void killAtStep(const char* step) {
  if (std::strcmp(step, killStep) == 0 && --killOccurrence == 0) raise(SIGKILL);
}

// What the folder holds before the start that is killed, and what any later start must show.
enum class Setup { DamagedRow, UnreadableWithCopy, OlderJournal, CopyRefresh };

struct KillCase {
  const char* name;
  Setup setup;
  const char* step;
  int occurrence;
};

const std::string kVictim = "QTDcreature-2042-GL";

// A player's store at stage 130, then whatever `setup` does to it.
void prepare(Setup setup, const std::string& path) {
  const PrefMap player = backend_test::playerStore();
  switch (setup) {
    case Setup::DamagedRow: {
      backend_test::store(path, player);
      std::string bytes = backend_test::readFile(path);
      size_t at = bytes.find(kVictim);
      ASSERT_NE(at, std::string::npos);
      for (size_t i = at - 3; i < at + 13; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
      backend_test::writeFile(path, bytes);
      break;
    }
    case Setup::UnreadableWithCopy:
    case Setup::CopyRefresh: {
      LogLines log;
      auto backend = std::make_unique<SqlitePreferencesBackend>(path, log.fn());
      backend->keepLastGoodCopy();
      backend->commit(player, {});
      backend.reset();
      if (setup == Setup::UnreadableWithCopy) backend_test::writeFile(path, std::string(8192, 'x'));
      break;
    }
    case Setup::OlderJournal: {
      // The journal of the store's first commits, kept while it was live.
      std::string early;
      {
        LogLines log;
        auto prefs = openPrefs(path, log);
        prefs->setInt("STAGE", 1);
        ASSERT_TRUE(prefs->commit());
        early = backend_test::readFile(path + "-wal");
      }
      backend_test::store(path, player);
      backend_test::writeFile(path + "-wal", early);
      break;
    }
  }
}

// The start that is killed: opens the store, and for the copy, commits once with a copy kept.
void start(Setup setup, const std::string& path) {
  LogLines log;
  SqlitePreferencesBackend backend(path, log.fn());
  if (setup == Setup::CopyRefresh) {
    backend.keepLastGoodCopy();
    PrefMap next;
    next["STAGE"] = {platform::PrefKind::Int, 131, 0.0f, {}};
    backend.commit(next, {});
  }
}

// STAGE in a file as it lies on disk, read without touching it; -1 when it cannot be read.
int stageOf(const std::string& path) {
  try {
    platform::SqliteConnection db = platform::SqliteConnection::openMainFileAlone(path);
    db.checkIntegrity();
    platform::SqliteStatement q(db, "SELECT value FROM prefs WHERE key = 'STAGE'");
    return q.step() ? static_cast<int>(q.columnInt(0)) : -1;
  } catch (const platform::SqliteError&) {
    return -1;
  }
}

class StoreKill : public testing::TestWithParam<KillCase> {};

TEST_P(StoreKill, TheNextStartFindsTheNewestProgress) {
  const KillCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  prepare(c.setup, path);
  if (HasFatalFailure()) return;
  const std::string damaged = backend_test::readFile(path);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(30);
    killStep = c.step;
    killOccurrence = c.occurrence;
    platform::setStoreStepHook(killAtStep);
    start(c.setup, path);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the start never reached " << c.step << " (status " << status << ")";

  const int stage = c.setup == Setup::CopyRefresh ? 131 : 130;
  for (int again = 1; again <= 2; ++again) {
    LogLines log;
    auto prefs = openPrefs(path, log);
    EXPECT_EQ(prefs->getInt("STAGE"), stage) << "start " << again << "\n" << log.all();
    EXPECT_EQ(prefs->getInt("TOTALCOINS"), 2918) << "start " << again << "\n" << log.all();
    EXPECT_EQ(prefs->all().size(), c.setup == Setup::DamagedRow ? 258u : 259u) << log.all();
    if (again == 2) {
      EXPECT_TRUE(log.lines.empty()) << log.all();
    }
  }
  // Nothing found was thrown away: the damaged file is kept whole, and no rebuild is left half done.
  if (c.setup == Setup::DamagedRow || c.setup == Setup::UnreadableWithCopy) {
    EXPECT_EQ(backend_test::readFile(path + ".corrupt-1"), damaged);
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".rebuild"));
  // A copy cut short leaves the one before it, whole; once renamed, the new one is in place.
  if (c.setup == Setup::CopyRefresh) {
    EXPECT_EQ(stageOf(path + ".last-good"), std::strcmp(c.step, "copy-in-place") == 0 ? 131 : 130);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StoreKill,
    testing::Values(
        KillCase{"DamagedRowBeforeTheRebuild", Setup::DamagedRow, "rebuild-write", 1},
        KillCase{"DamagedRowBeforeTheRebuildIsReady", Setup::DamagedRow, "rebuild-written", 1},
        KillCase{"DamagedRowBeforeTheMoveAside", Setup::DamagedRow, "rebuild-ready", 1},
        KillCase{"DamagedRowBeforeTheStoreMoves", Setup::DamagedRow, "move-aside-main", 1},
        KillCase{"DamagedRowBeforeTheRebuildMoves", Setup::DamagedRow, "rebuild-moved-aside", 1},
        KillCase{"DamagedRowAfterTheRebuildMoved", Setup::DamagedRow, "rebuild-in-place", 1},
        KillCase{"UnreadableBeforeTheCopyIsUsed", Setup::UnreadableWithCopy, "rebuild-write", 1},
        KillCase{"UnreadableBeforeTheCopyIsReady", Setup::UnreadableWithCopy, "rebuild-written", 1},
        KillCase{"UnreadableBeforeTheMoveAside", Setup::UnreadableWithCopy, "rebuild-ready", 1},
        KillCase{"UnreadableBeforeTheStoreMoves", Setup::UnreadableWithCopy, "move-aside-main", 1},
        KillCase{"UnreadableBeforeTheCopyMoves", Setup::UnreadableWithCopy, "rebuild-moved-aside", 1},
        KillCase{"OlderJournalBeforeItIsSetAside", Setup::OlderJournal, "journal-set-aside", 1},
        KillCase{"CopyBeforeItIsWritten", Setup::CopyRefresh, "copy-write", 1},
        KillCase{"CopyBeforeItIsRenamed", Setup::CopyRefresh, "copy-written", 1},
        KillCase{"CopyAfterItIsRenamed", Setup::CopyRefresh, "copy-in-place", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged store whose journal still lies beside it: killed between the journal's move and the
// store's, the two still end up side by side.
TEST(StoreKill, AMoveCutShortBetweenJournalAndStoreKeepsThemTogether) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  backend_test::writeFile(path, std::string(8192, 'x'));
  backend_test::writeFile(path + "-wal", "a journal of that store");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(30);
    killStep = "move-aside-main";
    killOccurrence = 1;
    platform::setStoreStepHook(killAtStep);
    start(Setup::DamagedRow, path);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_TRUE(std::filesystem::exists(path + ".corrupt-1-wal"));
  EXPECT_TRUE(std::filesystem::exists(path));
  LogLines log;
  openPrefs(path, log);
  EXPECT_EQ(backend_test::readFile(path + ".corrupt-1"), std::string(8192, 'x')) << log.all();
  EXPECT_EQ(backend_test::readFile(path + ".corrupt-1-wal"), "a journal of that store");
  EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-2")) << log.all();
}

}  // namespace
