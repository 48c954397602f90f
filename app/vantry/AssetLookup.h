#pragma once
// Where the game's scenes, pictures and sounds are when no --assets names them: beside the
// program (an installed tree, or a build tree's list file), else in $XDG_DATA_DIRS.
#include <cstdlib>
#include <string>
#include <vector>

namespace app {

// Beside a build's program: the asset folders, one per line, relative to this file's folder.
inline constexpr const char* kAssetListFile = "vantry-assets.list";
// Under a prefix's share folder.
inline constexpr const char* kAssetDirName = "quorble-vantry";

struct AssetSearch {
  std::vector<std::string> roots;  // empty when nothing was found
  std::vector<std::string> tried;  // every place looked at, in order, for the error message
};

// Looks in order at exeDir/../share/quorble-vantry, exeDir/vantry-assets.list, then
// DIR/quorble-vantry for each absolute DIR of xdgDataDirs (null or empty: the standard
// /usr/local/share:/usr/share). A place counts only when it holds scenes/Loading.json.
AssetSearch findAssetRoots(const std::string& exeDir, const char* xdgDataDirs);

// The folder of the running program, from /proc/self/exe; empty when it cannot be read.
std::string executableDir();

// The roots given on the command line, else the ones found; throws std::runtime_error naming
// every place tried when there are none.
std::vector<std::string> resolveAssetRoots(const std::vector<std::string>& given,
                                           const std::string& exeDir = executableDir(),
                                           const char* xdgDataDirs = std::getenv("XDG_DATA_DIRS"));

}  // namespace app
