// The preferences store through damage that is not total: one damaged row, files it may not
// write, and a full disk.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "BackendTestSupport.h"
#include "PrivateMounts.h"
#include "platform/backends/SqlitePreferencesBackend.h"
#include "support/FileRights.h"

using backend_test::LogLines;
using backend_test::openPrefs;
using backend_test::playerStore;
using backend_test::store;
using backend_test::TempDir;
using platform::Preferences;
using platform::PrefKind;
using platform::PrefMap;
using platform::SqlitePreferencesBackend;

namespace {

// A data folder holding a player's store, and the store's bytes as written.
struct PlayerFolder {
  PlayerFolder() {
    std::filesystem::create_directory(folder);
    store(path, playerStore());
    bytes = backend_test::readFile(path);
  }
  TempDir dir;
  std::string folder = dir.file("data");
  std::string path = folder + "/prefs.sqlite3";
  std::string bytes;
};

}  // namespace

// 16 bytes flipped inside one row of a 259-key store: the integrity check fails, the file is
// moved aside as before, and the 258 rows that still read are in the fresh store.
TEST(StoreDamage, OneDamagedRowCostsOnlyThatRow) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  const PrefMap before = playerStore();
  ASSERT_EQ(before.size(), 259u);
  store(path, before);

  std::string bytes = backend_test::readFile(path);
  const std::string victim = "QTDcreature-2042-GL";
  size_t at = bytes.find(victim);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(victim, at + 1), std::string::npos) << "the key must name one cell";
  // From the record's header into its key: the cell no longer decodes, its neighbours do.
  for (size_t i = at - 3; i < at + 13; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  backend_test::writeFile(path, bytes);

  LogLines log;
  auto prefs = openPrefs(path, log);
  EXPECT_TRUE(log.contains("moved aside")) << log.all();
  EXPECT_TRUE(log.contains("258 keys saved")) << log.all();
  EXPECT_TRUE(log.contains("1 lost")) << log.all();
  EXPECT_EQ(backend_test::readFile(path + ".corrupt-1"), bytes);
  EXPECT_EQ(prefs->all().size(), 258u);
  EXPECT_FALSE(prefs->has(victim));
  std::vector<std::string> wrong;
  for (const auto& [k, v] : before) {
    if (k != victim && prefs->get(k) != v) wrong.push_back(k);
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " keys lost or changed, " << (wrong.empty() ? "" : wrong[0]);
  prefs->setInt("STAGE", 131);
  ASSERT_TRUE(prefs->commit());
  prefs.reset();

  // The rebuilt store is whole: it opens with no complaint and keeps what was saved into it.
  LogLines again;
  prefs = openPrefs(path, again);
  EXPECT_TRUE(again.lines.empty()) << again.all();
  EXPECT_EQ(prefs->getInt("STAGE"), 131);
  EXPECT_EQ(prefs->getInt("TOTALCOINS"), 2918);
}

// Whole pages scribbled over: what still reads is kept, every kept row is as it was stored, and
// the log says how many were lost.
TEST(StoreDamage, ScribbledPagesKeepEveryRowThatStillReads) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  PrefMap before;
  for (int i = 0; i < 3000; ++i)
    before["key" + std::to_string(i)] = {PrefKind::String, 0, 0.0f, std::string(40, 'v')};
  store(path, before);
  std::string bytes = backend_test::readFile(path);
  ASSERT_GT(bytes.size(), 4096u * 8);
  for (size_t i = 4096 * 2; i < 4096 * 6; i += 7) bytes[i] = static_cast<char>(i * 31);
  backend_test::writeFile(path, bytes);

  LogLines log;
  auto prefs = openPrefs(path, log);
  EXPECT_TRUE(log.contains("moved aside")) << log.all();
  EXPECT_TRUE(log.contains("keys saved")) << log.all();
  EXPECT_EQ(backend_test::readFile(path + ".corrupt-1"), bytes);
  EXPECT_LT(prefs->all().size(), before.size());
  EXPECT_GT(prefs->all().size(), before.size() / 2);
  for (const auto& [k, v] : prefs->all()) EXPECT_EQ(before.at(k), v) << k;
  const std::string saved = std::to_string(prefs->all().size()) + " keys saved";
  // Pages that no longer parse hide how many rows they held.
  const std::string lost = ", at least ";
  EXPECT_TRUE(log.contains(saved + " from the damaged store " + path + lost)) << log.all();
}

struct RightsCase {
  const char* name;
  mode_t fileMode;
  mode_t folderMode;
  bool readable;  // whether the progress can still be shown
};

class StoreRights : public testing::TestWithParam<RightsCase> {};

// A store the player's rights do not let the game write is not damage: it is never moved or
// replaced, the progress it holds is shown when it can be read, and commits are refused with
// one clear line.
TEST_P(StoreRights, AFileThatCannotBeWrittenIsLeftAsItIs) {
  const RightsCase& c = GetParam();
  PlayerFolder f;
  const std::string &folder = f.folder, &path = f.path, &bytes = f.bytes;
  ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
  ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);

  LogLines log;
  {
    testing_support::FileModesBind bind;
    auto prefs = openPrefs(path, log);
    if (c.readable) {
      EXPECT_EQ(prefs->getInt("STAGE"), 130);
      EXPECT_EQ(prefs->all().size(), 259u);
      EXPECT_TRUE(log.contains("cannot be written")) << log.all();
    } else {
      EXPECT_TRUE(prefs->all().empty());
      EXPECT_TRUE(log.contains("cannot be read (Permission denied)")) << log.all();
    }
    for (int frame = 0; frame < 100; ++frame) {
      prefs->setInt("STAGE", 131 + frame);
      EXPECT_FALSE(prefs->commit());
    }
    EXPECT_EQ(prefs->getInt("STAGE"), 230);
    EXPECT_FALSE(prefs->lastError().empty());
  }
  EXPECT_EQ(log.lines.size(), 1u) << log.all();
  chmod(folder.c_str(), 0700);
  chmod(path.c_str(), 0600);
  EXPECT_EQ(backend_test::readFile(path), bytes);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"prefs.sqlite3"});
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreRights,
                         testing::Values(RightsCase{"ReadOnlyFile", 0444, 0700, true},
                                         RightsCase{"NoRightsAtAll", 0000, 0700, false},
                                         RightsCase{"ReadOnlyFolder", 0600, 0500, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A read-only mount refuses root too. The store is opened in a child with a mount namespace of
// its own, where the data folder is bound read-only over itself.
TEST(StoreRights, AStoreOnAReadOnlyMountShowsItsProgress) {
  PlayerFolder f;
  const std::string &folder = f.folder, &path = f.path, &bytes = f.bytes;

  nlohmann::json report = backend_test::inPrivateMounts([&] {
    nlohmann::json r;
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      r["skip"] = std::string("no private read-only mount here: ") + std::strerror(errno);
      return r;
    }
    LogLines log;
    auto prefs = openPrefs(path, log);
    prefs->setInt("STAGE", 131);
    r["committed"] = prefs->commit();
    r["error"] = prefs->lastError();
    r["keys"] = prefs->all().size();
    r["log"] = log.lines;
    return r;
  });
  if (report.contains("skip")) GTEST_SKIP() << report["skip"].get<std::string>();
  EXPECT_EQ(report["keys"], 259);
  EXPECT_EQ(report["committed"], false);
  EXPECT_NE(report["error"].get<std::string>().find("Read-only file system"), std::string::npos)
      << report.dump();
  ASSERT_EQ(report["log"].size(), 1u) << report.dump();
  EXPECT_NE(report["log"][0].get<std::string>().find("cannot be written"), std::string::npos)
      << report.dump();
  EXPECT_EQ(backend_test::readFile(path), bytes);
  EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));
}

// A full disk: a thousand commits that fail say so once, and once space returns the store takes
// everything that waited, and says how many commits had failed.
TEST(StoreFull, RepeatedFailuresAreLoggedOnceAndWritingResumes) {
  TempDir dir;
  const std::string path = dir.file("prefs.sqlite3");
  LogLines log;
  auto backend = std::make_unique<SqlitePreferencesBackend>(path, log.fn());
  sqlite3* db = backend->handle();
  Preferences prefs(std::move(backend));
  prefs.setInt("STAGE", 1);
  ASSERT_TRUE(prefs.commit());
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_TRUE(log.lines.empty()) << log.all();

  for (int i = 0; i < 1000; ++i) {
    prefs.setString("big" + std::to_string(i), std::string(2000, 'x'));
    prefs.setInt("STAGE", i);
    EXPECT_FALSE(prefs.commit());
  }
  EXPECT_EQ(log.lines.size(), 1u) << log.all();
  EXPECT_TRUE(log.contains("database or disk is full")) << log.all();
  EXPECT_NE(prefs.lastError().find("full"), std::string::npos);

  ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(prefs.commit());
  EXPECT_TRUE(log.contains("committed again after 1000 failed commits")) << log.all();
  EXPECT_EQ(log.lines.size(), 2u) << log.all();

  LogLines reader;
  auto stored = openPrefs(path, reader);
  EXPECT_EQ(stored->getInt("STAGE"), 999);
  EXPECT_EQ(stored->getString("big999").size(), 2000u);
}
