// Where the game finds its assets: an installed tree beside the program, a build tree's list
// file, the data folders of $XDG_DATA_DIRS, in that order, and a clear error when none holds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/vantry/AssetLookup.h"
#include "support/TestGame.h"

namespace fs = std::filesystem;

namespace {

// Each test builds its own little file tree in a fresh temporary folder, which is removed
// afterwards, so no layout leaks into the next test.
class AssetLookup : public ::testing::Test {
 protected:
  void SetUp() override { root_ = testing_support::makeTempDir("vantry-lookup"); }
  void TearDown() override { fs::remove_all(root_); }

  // A folder that counts as assets (it holds the first scene), or only a folder.
  std::string assets(const std::string& rel, bool scenes = true) {
    fs::path dir = root_ / rel;
    // The scenes folder is made in either case. Without Loading.json it stays empty, and that must
    // not be enough to count as assets.
    fs::create_directories(dir / "scenes");
    if (scenes) std::ofstream(dir / "scenes" / "Loading.json") << R"({"objects": []})";
    return dir.string();
  }
  std::string dir(const std::string& rel) {
    fs::create_directories(root_ / rel);
    return (root_ / rel).string();
  }
  void list(const std::string& binDir, const std::string& text) {
    std::ofstream(fs::path(binDir) / app::kAssetListFile) << text;
  }
  // Takes out the ".." parts by text alone, giving the form in which found folders are reported.
  std::string path(const std::string& rel) const { return (root_ / rel).lexically_normal().string(); }

  fs::path root_;
};

TEST_F(AssetLookup, AnInstalledTreeBesideTheProgramComesFirst) {
  const std::string bin = dir("usr/bin");
  assets("usr/share/quorble-vantry");
  assets("elsewhere/src");
  list(bin, "../../elsewhere/src\n");  // a list beside an installed program does not win
  const std::string xdg = dir("xdg");
  assets("xdg/quorble-vantry");
  auto s = app::findAssetRoots(bin, xdg.c_str());
  // All three sources hold scenes here, yet a single root comes back: the first source that fits
  // is used by itself, not merged with the others.
  EXPECT_EQ(s.roots, std::vector<std::string>{path("usr/share/quorble-vantry")});
}

TEST_F(AssetLookup, ABuildTreeListNamesFoldersRelativeToItselfInOrder) {
  const std::string bin = dir("build/release");
  assets("src/assets");
  dir("build/release/assets");  // generated pictures only: no scenes of its own
  // The list mixes a comment, a Windows line ending and an empty line. From build/release,
  // "../../src/assets" leads to src/assets. One folder with scenes is enough for the list to
  // count, so the generated one may lack them.
  list(bin, "# source, then generated\n../../src/assets\r\nassets\n\n");
  auto s = app::findAssetRoots(bin, "/nonexistent");
  EXPECT_EQ(s.roots, (std::vector<std::string>{path("src/assets"), path("build/release/assets")}));
}

TEST_F(AssetLookup, AListIsIgnoredWhenAFolderIsMissingOrNoneHoldsTheScenes) {
  const std::string xdg = dir("xdg");
  const std::string found = assets("xdg/quorble-vantry");
  // One missing folder spoils the whole list, even beside a good one. The second list names a
  // folder without scenes and the third names nothing; each time the search moves on to the data
  // folders.
  for (const char* text : {"../src\nmissing\n", "../pictures\n", ""}) {
    SCOPED_TRACE(text);
    const std::string bin = dir("build");
    assets("src");
    assets("pictures", false);
    list(bin, text);
    auto s = app::findAssetRoots(bin, xdg.c_str());
    EXPECT_EQ(s.roots, std::vector<std::string>{found});
  }
}

TEST_F(AssetLookup, DataDirsAreSearchedInOrderSkippingRelativeAndEmptyEntries) {
  const std::string bin = dir("opt/game/bin");
  assets("first/quorble-vantry", false);  // no scenes: passed over
  assets("second/quorble-vantry");
  assets("third/quorble-vantry");
  // A relative entry would depend on the folder the game was started from.
  assets("rel/quorble-vantry");
  const fs::path cwd = fs::current_path();
  // Started from here, "rel" would lead to a folder with scenes, so only the rule against relative
  // entries keeps it out. The double colon in the string below adds an empty entry.
  fs::current_path(root_);
  const std::string xdg = "rel::" + path("first") + ":" + path("second") + ":" + path("third");
  auto s = app::findAssetRoots(bin, xdg.c_str());
  fs::current_path(cwd);
  EXPECT_EQ(s.roots, std::vector<std::string>{path("second/quorble-vantry")});
  for (const auto& t : s.tried) EXPECT_EQ(t.rfind("rel", 0), std::string::npos) << t;
}

TEST_F(AssetLookup, WithoutDataDirsTheStandardOnesAreTriedAndTheErrorNamesEveryPlace) {
  const std::string bin = dir("bin");
  // An unset variable and an empty one must behave alike.
  for (const char* xdg : {static_cast<const char*>(nullptr), ""}) {
    auto s = app::findAssetRoots(bin, xdg);
    // The standard folders lie outside the temporary tree, so an installed game would be found
    // there and the list of tried places would differ.
    if (!s.roots.empty()) GTEST_SKIP() << "this machine has the game installed in " << s.roots[0];
    EXPECT_EQ(s.tried,
              (std::vector<std::string>{path("share/quorble-vantry"), path("bin/vantry-assets.list"),
                                        "/usr/local/share/quorble-vantry", "/usr/share/quorble-vantry"}));
  }
  try {
    app::resolveAssetRoots({}, bin, path("nowhere").c_str());
    FAIL() << "no assets anywhere must be an error";
  } catch (const std::runtime_error& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find(path("share/quorble-vantry")), std::string::npos) << msg;
    EXPECT_NE(msg.find(path("nowhere/quorble-vantry")), std::string::npos) << msg;
    EXPECT_NE(msg.find("--assets"), std::string::npos) << msg;
  }
}

TEST_F(AssetLookup, FoldersGivenOnTheCommandLineAreUsedAsGiven) {
  const std::vector<std::string> given = {"relative/one", "/two"};
  // Neither folder is created by this test: the names come back unchanged, not made absolute and
  // not searched for scenes.
  EXPECT_EQ(app::resolveAssetRoots(given, dir("bin"), nullptr), given);
}

TEST(AssetLookupBuildTree, ThisProgramFindsTheSourceScenesAndTheGeneratedArt) {
  auto roots = app::resolveAssetRoots({});
  ASSERT_EQ(roots.size(), 2u);
  // Compares the folders themselves and not their spelling. The order matters too: source assets
  // first, generated ones second.
  EXPECT_TRUE(fs::equivalent(roots[0], fs::path(VANTRY_SOURCE_DIR) / "assets"));
  EXPECT_TRUE(fs::equivalent(roots[1], fs::path(VANTRY_BINARY_DIR) / "assets"));
}

}  // namespace
