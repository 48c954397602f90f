/*
 * Starts the service as a child process and talks to it over loopback. Both ways of running it go
 * through spawn(), with the output redirected beforehand, and end in reap(), which never leaves a
 * child unwaited. A ServiceProcess reads the chosen port from the child's first output line, so
 * url() and port() mean something only after start() has returned true. The helpers at the end
 * drive the client by polling until a request is done or its time is up.
 */
#include "ServiceProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX provides this variable but leaves its declaration to the program.
extern char** environ;

namespace servicetest {
namespace {

using Clock = std::chrono::steady_clock;

// The child's environment: ours without a stray token, plus `extra`.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // 21 is the length of the name with its equals sign. A token set in the developer's shell
    // would otherwise reach the child and change what the tests see.
    if (std::strncmp(*e, "VANTRY_SERVICE_TOKEN=", 21) != 0) env.emplace_back(*e);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// The result points into `texts`, which must outlive it and stay unchanged. The null at the end is
// how posix_spawn finds the end of both lists.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions,
            const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv = {ServiceProcess::binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envv = childEnvironment(env);
  auto argp = pointers(argv);
  auto envp = pointers(envv);
  pid_t pid = -1;
  // posix_spawn returns an error number and does not set errno; callers only learn of it as -1.
  // `argv` and `envv` own the strings and live until it has returned.
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) return -1;
  return pid;
}

// Waits for `pid` up to `limit`: its exit code, or -1 (killed) when it did not exit in time.
int reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < deadline) {
    // WNOHANG returns 0 while the child runs, so the loop can watch the deadline. A child ended by
    // a signal has no exit code and gives -1.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  // This wait may block because SIGKILL cannot be ignored; without it the dead child would stay
  // behind as a zombie.
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace

TempDir::TempDir() : path_(testing_support::makeTempDir("vantry-service-test")) {}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& content) const {
  auto file = path_ / name;
  // The temporary stream is closed at the end of this statement, so the content is written out
  // before the path is returned.
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

std::string ServiceProcess::binary() { return std::string(VANTRY_BINARY_DIR) + "/vantry-service"; }

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) stop(SIGKILL, std::chrono::seconds(5));
}

bool ServiceProcess::start(const std::vector<std::string>& args, const std::filesystem::path& stderrFile,
                           const std::map<std::string, std::string>& env, std::string& error) {
  if (access(binary().c_str(), X_OK) != 0) {
    error = "vantry-service is not built at " + binary();
    return false;
  }
  int out[2];
  // With O_CLOEXEC the child keeps neither pipe end as such; the copy made on descriptor 1 below
  // does not carry the flag and survives.
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = "pipe failed";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_ = spawn(args, actions, env);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go, or the read below would never see the end of output when the
  // child exits early.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    error = "cannot start " + binary();
    return false;
  }

  // The service prints one line once it accepts connections.
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // Waiting in slices of 100 ms brings the loop back to its 10 s deadline even when the child
    // stays silent.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;  // the child closed its output: it has exited
    line.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  const std::string prefix = "listening on 127.0.0.1:";
  // The newline matters as much as the prefix: without it the port could be cut off in the middle
  // of its digits.
  if (line.rfind(prefix, 0) != 0 || line.find('\n') == std::string::npos) {
    error = "no listening line from the service (got \"" + line + "\"); its log: " + readFile(stderrFile);
    stop(SIGKILL, std::chrono::seconds(5));
    return false;
  }
  port_ = std::atoi(line.c_str() + prefix.size());
  if (port_ <= 0) {
    error = "bad port in \"" + line + "\"";
    stop(SIGKILL, std::chrono::seconds(5));
    return false;
  }
  return true;
}

int ServiceProcess::stop(int sig, std::chrono::milliseconds limit) {
  // Besides a second stop() this guards the call below: kill() with -1 would signal every process
  // the user may signal.
  if (pid_ <= 0) return -1;
  kill(pid_, sig);
  const int code = reap(pid_, limit);
  // Once reaped, the number may be given to another process, so it is forgotten at once.
  pid_ = -1;
  return code;
}

std::string ServiceProcess::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

Finished runToExit(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  TempDir dir;
  // Output goes to files, not pipes, so a child that prints a lot cannot block on a full pipe
  // while reap() waits. They are read before `dir` removes them on return.
  const auto outFile = dir.path() / "out";
  const auto errFile = dir.path() / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = spawn(args, actions, {});
  posix_spawn_file_actions_destroy(&actions);
  Finished f;
  if (pid < 0) return f;
  f.exitCode = reap(pid, limit);
  f.out = readFile(outFile);
  f.err = readFile(errFile);
  return f;
}

bool awaitDone(platform::CurlHttpClient& client, const std::shared_ptr<platform::HttpRequest>& request,
               std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    client.poll();
    if (request->done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

platform::HttpResponse call(platform::CurlHttpClient& client, const ServiceProcess& service,
                            const std::string& method, const std::string& path, const std::string& body,
                            const std::map<std::string, std::string>& headers) {
  // The body is not passed on for a GET.
  auto request = method == "GET" ? client.get(service.url(path), headers)
                                 : client.send(method, service.url(path), body, headers);
  // EXPECT is used because gtest's ASSERT cannot return from a function with a result; after a
  // timeout the response is returned as it stands.
  EXPECT_TRUE(awaitDone(client, request)) << method << " " << path;
  return request->response;
}

}  // namespace servicetest
