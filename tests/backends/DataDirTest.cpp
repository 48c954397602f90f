/*
 * Checks where the data folder is placed under different environment settings, and what creating
 * it does when parents are missing, the folder exists, or a file blocks the way. The environment
 * is changed for real, but each scope puts it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "BackendTestSupport.h"
#include "platform/backends/DataDir.h"

using backend_test::ScopedEnv;
using backend_test::TempDir;

TEST(DataDir, FollowsXdgDataHomeElseHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(platform::defaultDataDir(), "/srv/data/quorble-vantry");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(platform::defaultDataDir(), "/home/player/.local/share/quorble-vantry");
  }
  {
    // The XDG spec has relative and empty values ignored.
    ScopedEnv home("HOME", "/home/player");
    ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(platform::defaultDataDir(), "/home/player/.local/share/quorble-vantry");
    // Set on top of the relative value. On leaving the scope this one goes first and restores the
    // relative value, then the other restores the original.
    ScopedEnv empty("XDG_DATA_HOME", "");
    EXPECT_EQ(platform::defaultDataDir(), "/home/player/.local/share/quorble-vantry");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    std::string dir = platform::defaultDataDir();
    // With neither variable set only the ending is fixed; the start is left open.
    EXPECT_TRUE(dir.ends_with("/.local/share/quorble-vantry")) << dir;
  }
}

TEST(DataDir, EnsureDirCreatesMissingParents) {
  TempDir tmp;
  const std::string deep = tmp.file("a/b/c/quorble-vantry");
  EXPECT_TRUE(platform::ensureDir(deep));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_TRUE(platform::ensureDir(deep));
  EXPECT_TRUE(platform::ensureDir(deep + "/"));
  struct stat st {};
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  // The mask 0077 covers the group and other bits, so the folder must be open to its owner alone.
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(DataDir, EnsureDirFailsWhereAFileIsInTheWay) {
  TempDir tmp;
  backend_test::writeFile(tmp.file("file"), "x");
  EXPECT_FALSE(platform::ensureDir(tmp.file("file")));
  EXPECT_FALSE(platform::ensureDir(tmp.file("file/below")));
  EXPECT_FALSE(platform::ensureDir(""));
}
