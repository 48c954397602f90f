#include "platform/backends/DesktopDevice.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

extern char** environ;

namespace platform {

DesktopDevice::DesktopDevice(std::string appVersion, bool internetReachable, LogFunction log)
    : version_(std::move(appVersion)), reachable_(internetReachable), log_(std::move(log)) {}

DesktopDevice::~DesktopDevice() {
  // Never waits: a child still running is adopted by init once we exit.
  reapChildren();
  for (const Opener& o : children_)
    if (o.output >= 0) ::close(o.output);
}

LocalTime DesktopDevice::localTime() { return localTimeNow(); }

namespace {

// Long enough for an opener that cannot open anything to say so, short enough not to be felt.
constexpr int kOpenerGraceMs = 300;
constexpr size_t kMessageBytes = 2000;

// What the opener wrote, as one line: its own account of why it failed.
std::string openerMessage(int fd) {
  if (fd < 0) return {};
  std::string text(kMessageBytes, '\0');
  ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string exitText(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("was stopped by signal ") + std::to_string(WTERMSIG(status));
  return "ended";
}

}  // namespace

void DesktopDevice::report(const Opener& o, int status) {
  if (!log_ || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return;
  std::string message = openerMessage(o.output);
  log_("Link not opened: " + kOpener + " " + exitText(status) + " for " + o.url +
       (message.empty() ? std::string() : ": " + message));
}

void DesktopDevice::reapChildren() {
  std::erase_if(children_, [this](Opener& o) {
    int status = 0;
    pid_t r = ::waitpid(o.pid, &status, WNOHANG);
    if (r == 0) return false;
    if (r == o.pid) report(o, status);
    if (o.output >= 0) ::close(o.output);
    return true;
  });
}

bool DesktopDevice::openLink(const std::string& url) {
  reapChildren();
  bool control = std::any_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
  if (!isAllowedLink(url)) return false;
  if (control) {
    if (log_) log_("Link refused: the address holds control characters");
    return false;
  }

  // The opener's output goes to a file of its own: in headless mode our standard output carries
  // the driver's protocol, and what it says is how we learn why it failed.
  char name[] = "/tmp/vantry-opener-XXXXXX";
  int output = ::mkostemp(name, O_CLOEXEC);
  if (output >= 0) ::unlink(name);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  }
  std::string program = kOpener;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (output >= 0) ::close(output);
    if (log_) {
      log_(rc == ENOENT
               ? "Link not opened: no " + kOpener + " on this system to open " + url
               : "Link not opened: cannot start " + kOpener + " (" + std::strerror(rc) + ") for " + url);
    }
    return false;
  }
  Opener opener{pid, output, url};
  // Most openers hand the link on and end at once; one that fails says so just as fast.
  for (int waited = 0; waited < kOpenerGraceMs; waited += 10) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || r < 0) {
      bool ok = r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (r == pid) report(opener, status);
      if (output >= 0) ::close(output);
      return ok;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running (a browser started in the foreground): it counts as opened, and a late failure
  // is logged when it is reaped.
  children_.push_back(opener);
  return true;
}

}  // namespace platform
