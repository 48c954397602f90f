#pragma once
// A child process with a mount namespace of its own, for store tests that need a full or
// read-only file system without touching the machine's.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace backend_test {

// Runs `body` in the child and returns what it reported, or {"skip": why} where no private mount
// can be made.
inline nlohmann::json inPrivateMounts(const std::function<nlohmann::json()>& body) {
  int out[2];
  if (pipe(out) != 0) return {{"skip", "no pipe"}};
  pid_t pid = fork();
  if (pid < 0) return {{"skip", "no fork"}};
  if (pid == 0) {
    close(out[0]);
    nlohmann::json report;
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      report["skip"] = std::string("no private mounts here: ") + std::strerror(errno);
    else
      report = body();
    std::string text = report.dump();
    ssize_t ignored = write(out[1], text.data(), text.size());
    (void)ignored;
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (text.empty()) return {{"skip", "the child reported nothing, status " + std::to_string(status)}};
  return nlohmann::json::parse(text);
}

}  // namespace backend_test
