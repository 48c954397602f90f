#include "platform/backends/DataDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::string homeDir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // Services and cron jobs may run without HOME; the password database still knows it.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return ".";
}

bool isDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The XDG spec says a relative value is to be ignored.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/quorble-vantry";
  return homeDir() + "/.local/share/quorble-vantry";
}

bool ensureDir(const std::string& path) {
  if (path.empty()) return false;
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    std::string part = path.substr(0, pos);
    // Owner-only: the folder holds the player's id and progress.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return isDir(path);
}

}  // namespace platform
