#pragma once
// Runs the real vantry-service binary as a child process for end-to-end tests.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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

  // Sends `sig` and waits up to `limit` for the exit; the exit code, or -1 when
  // the child did not exit normally in time (it is then killed).
  int stop(int sig, std::chrono::milliseconds limit);

  int port() const { return port_; }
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
Finished runToExit(const std::vector<std::string>& args, std::chrono::milliseconds limit);

// Polls `client` until `request` is done or `limit` passes; false on timeout.
bool awaitDone(platform::CurlHttpClient& client, const std::shared_ptr<platform::HttpRequest>& request,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// One request to `service` through the game's client, awaited (a failed wait is a test failure).
platform::HttpResponse call(platform::CurlHttpClient& client, const ServiceProcess& service,
                            const std::string& method, const std::string& path, const std::string& body = "",
                            const std::map<std::string, std::string>& headers = {});

}  // namespace servicetest
