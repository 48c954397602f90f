#include "platform/backends/DesktopDevice.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

extern char** environ;

namespace platform {

DesktopDevice::DesktopDevice(std::string appVersion, bool internetReachable, LogFunction log)
    : version_(std::move(appVersion)), reachable_(internetReachable), log_(std::move(log)) {}

DesktopDevice::~DesktopDevice() {
  // Never waits: a child still running is adopted by init once we exit.
  reapChildren();
}

LocalTime DesktopDevice::localTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void DesktopDevice::reapChildren() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || r < 0;
  });
}

bool DesktopDevice::openLink(const std::string& url) {
  reapChildren();
  bool control = std::any_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
  if (!isAllowedLink(url) || control) return false;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (log_) log_(std::string("Could not start xdg-open: ") + std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  return true;
}

}  // namespace platform
