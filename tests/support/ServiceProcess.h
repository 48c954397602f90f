#pragma once
// Runs the real vantry-service binary as a child process for end-to-end tests: the one way
// the C++ tests start it and wait until it listens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/CurlHttpClient.h"
#include "support/Files.h"

namespace servicetest {

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

using testing_support::readFile;

class ServiceProcess {
 public:
  static std::string binary();

  ServiceProcess() = default;
  ~ServiceProcess();  // kills a child that is still running
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Starts the service and waits (bounded) for its "listening on" line.
  // `stderrFile` receives its log. Returns false with the reason in `error`.
  bool start(const std::vector<std::string>& args, const std::filesystem::path& stderrFile,
             const std::map<std::string, std::string>& env, std::string& error);

  // Sends `sig` (none for 0) and waits up to `limit` for the exit; the exit code, or -1 when
  // the child did not exit normally in time (it is then killed).
  int stop(int sig, std::chrono::milliseconds limit);

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::string url(const std::string& path) const;
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Finished {
  int exitCode = -1;  // -1: did not exit normally within the limit
  std::string out;
  std::string err;
};

// Runs the service to completion (help, bad settings) with a time limit.
inline Finished runToExit(const std::vector<std::string>& args, std::chrono::milliseconds limit);

// Polls `client` until `request` is done or `limit` passes; false on timeout.
inline bool awaitDone(platform::CurlHttpClient& client, const std::shared_ptr<platform::HttpRequest>& request,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

// One request to `service` through the game's client, awaited (a failed wait is a test failure).
inline platform::HttpResponse call(platform::CurlHttpClient& client, const ServiceProcess& service,
                                   const std::string& method, const std::string& path,
                                   const std::string& body = "",
                                   const std::map<std::string, std::string>& headers = {});

}  // namespace servicetest

extern char** environ;

namespace servicetest {
namespace detail {

using Clock = std::chrono::steady_clock;

// The child's environment: ours without a stray token, plus `extra`.
inline std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "VANTRY_SERVICE_TOKEN=", 21) != 0) env.emplace_back(*e);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

inline std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

inline pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions,
                   const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv = {ServiceProcess::binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envv = childEnvironment(env);
  auto argp = pointers(argv);
  auto envp = pointers(envv);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) return -1;
  return pid;
}

// Waits for `pid` up to `limit`: its exit code, or -1 (killed) when it did not exit in time.
inline int reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < deadline) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace detail

inline TempDir::TempDir() : path_(testing_support::makeTempDir("vantry-service-test")) {}

inline TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

inline std::filesystem::path TempDir::write(const std::string& name, const std::string& content) const {
  auto file = path_ / name;
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

inline std::string ServiceProcess::binary() { return std::string(VANTRY_BINARY_DIR) + "/vantry-service"; }

inline ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) stop(SIGKILL, std::chrono::seconds(5));
}

inline bool ServiceProcess::start(const std::vector<std::string>& args,
                                  const std::filesystem::path& stderrFile,
                                  const std::map<std::string, std::string>& env, std::string& error) {
  if (access(binary().c_str(), X_OK) != 0) {
    error = "vantry-service is not built at " + binary();
    return false;
  }
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = "pipe failed";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_ = detail::spawn(args, actions, env);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    error = "cannot start " + binary();
    return false;
  }

  // The service prints one line once it accepts connections.
  std::string line;
  const auto deadline = detail::Clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && detail::Clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;  // the child closed its output: it has exited
    line.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  const std::string prefix = "listening on 127.0.0.1:";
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

inline int ServiceProcess::stop(int sig, std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  if (sig != 0) kill(pid_, sig);
  const int code = detail::reap(pid_, limit);
  pid_ = -1;
  return code;
}

inline std::string ServiceProcess::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

inline Finished runToExit(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  TempDir dir;
  const auto outFile = dir.path() / "out";
  const auto errFile = dir.path() / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = detail::spawn(args, actions, {});
  posix_spawn_file_actions_destroy(&actions);
  Finished f;
  if (pid < 0) return f;
  f.exitCode = detail::reap(pid, limit);
  f.out = readFile(outFile);
  f.err = readFile(errFile);
  return f;
}

inline bool awaitDone(platform::CurlHttpClient& client, const std::shared_ptr<platform::HttpRequest>& request,
                      std::chrono::milliseconds limit) {
  const auto deadline = detail::Clock::now() + limit;
  while (detail::Clock::now() < deadline) {
    client.poll();
    if (request->done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

inline platform::HttpResponse call(platform::CurlHttpClient& client, const ServiceProcess& service,
                                   const std::string& method, const std::string& path,
                                   const std::string& body,
                                   const std::map<std::string, std::string>& headers) {
  auto request = method == "GET" ? client.get(service.url(path), headers)
                                 : client.send(method, service.url(path), body, headers);
  EXPECT_TRUE(awaitDone(client, request)) << method << " " << path;
  return request->response;
}

}  // namespace servicetest
