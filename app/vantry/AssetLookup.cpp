/*
 * Finds the folders the game loads its assets from, taking the first place that holds
 * scenes/Loading.json. resolveAssetRoots is the way in: folders given by the caller win, otherwise
 * findAssetRoots searches beside the program and then the shared data folders. Each place goes
 * into AssetSearch::tried as it is looked at, so a failed search can name them all in the
 * exception.
 */
#include "app/vantry/AssetLookup.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// The error_code overload makes a missing or unreadable folder count as false instead of throwing,
// so the search goes on.
bool holdsScenes(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "scenes" / "Loading.json", ec);
}

// A build tree's list: every folder must exist, and one of them must hold the scenes.
std::vector<std::string> readAssetList(const fs::path& list) {
  std::ifstream in(list);
  if (!in) return {};
  std::vector<std::string> roots;
  bool scenes = false;
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF file, which would otherwise become part of the
    // folder's name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // With the list in /b/bin, the line "../assets" becomes /b/bin/../assets, stored below as
    // /b/assets.
    fs::path dir = fs::path(line).is_absolute() ? fs::path(line) : list.parent_path() / line;
    std::error_code ec;
    // One missing folder rejects the whole list, so a half-present build tree never yields some of
    // its roots.
    if (!fs::is_directory(dir, ec)) return {};
    scenes = scenes || holdsScenes(dir);
    roots.push_back(dir.lexically_normal().string());
  }
  if (!scenes) return {};
  return roots;
}

}  // namespace

AssetSearch findAssetRoots(const std::string& exeDir, const char* xdgDataDirs) {
  AssetSearch s;
  auto tryDir = [&](const fs::path& dir) {
    s.tried.push_back(dir.string());
    if (!holdsScenes(dir)) return false;
    s.roots = {dir.string()};
    return true;
  };

  if (!exeDir.empty()) {
    const fs::path exe(exeDir);
    if (tryDir((exe / ".." / "share" / kAssetDirName).lexically_normal())) return s;
    s.tried.push_back((exe / kAssetListFile).string());
    s.roots = readAssetList(exe / kAssetListFile);
    if (!s.roots.empty()) return s;
  }

  // Relative entries are not allowed by the base directory rules, and would depend on the
  // folder the game was started from.
  std::string dirs = xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share:/usr/share";
  std::stringstream in(dirs);
  std::string dir;
  while (std::getline(in, dir, ':')) {
    if (dir.empty() || dir[0] != '/') continue;
    if (tryDir((fs::path(dir) / kAssetDirName).lexically_normal())) return s;
  }
  return s;
}

std::string executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

std::vector<std::string> resolveAssetRoots(const std::vector<std::string>& given, const std::string& exeDir,
                                           const char* xdgDataDirs) {
  // Given folders are returned as they are, without the check for scenes.
  if (!given.empty()) return given;
  AssetSearch s = findAssetRoots(exeDir, xdgDataDirs);
  if (!s.roots.empty()) return s.roots;
  std::string msg = "the game's assets were not found (looked in";
  for (size_t i = 0; i < s.tried.size(); ++i) msg += (i ? ", " : " ") + s.tried[i];
  msg += "); name the folder with --assets DIR";
  throw std::runtime_error(msg);
}

}  // namespace app
