/*
 * Starts a helper program without a shell and polls until it exits or its time runs out, reducing
 * the result to a RunOutcome.
 */
#include "tools/asset_gen/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace assetgen {

namespace {

RunOutcome waitWithDeadline(pid_t pid, std::chrono::seconds timeout) {
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return RunOutcome::Failed;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The blocking wait after the kill reaps the child, which would otherwise stay behind as a
      // zombie.
      waitpid(pid, &status, 0);
      return RunOutcome::TimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal has no exit code, so WIFEXITED is tested first.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunOutcome::Ok : RunOutcome::Failed;
}

}  // namespace

RunOutcome runProgram(const std::vector<std::string>& args, std::chrono::seconds timeout) {
  if (args.empty()) return RunOutcome::Failed;
  // posix_spawnp takes non-const `char*`, so argv points into this copy, which must stay unchanged
  // until the spawn returns. The closing null marks the end of the list.
  std::vector<std::string> store = args;
  std::vector<char*> argv;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc == ENOENT) return RunOutcome::NotFound;
  if (rc != 0) return RunOutcome::Failed;
  return waitWithDeadline(pid, timeout);
}

}  // namespace assetgen
