// vantry-service: the maker's companion web service, for local runs and
// end-to-end tests on loopback.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "Access.h"
#include "Config.h"
#include "Copy.h"
#include "Front.h"
#include "Metrics.h"
#include "Retention.h"
#include "Router.h"
#include "Storage.h"

namespace {

// `vantry-service copy FROM TO`: everything of one database into an empty other.
int copyCommand(int argc, char** argv) {
  // Four words means the program name, "copy", FROM and TO. A wrong count returns 2, as other
  // usage errors do in main, while a copy that throws returns 1, so a script can tell the two
  // apart.
  if (argc != 4) {
    std::fputs("usage: vantry-service copy FROM TO   (each a SQLite file or a postgresql:// URL)\n", stderr);
    return 2;
  }
  try {
    service::copyDatabase(argv[2], argv[3], stderr);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantry-service copy: %s\n", e.what());
    return 1;
  }
}

}  // namespace

// Exit codes: 0 after help, a finished copy or a stop by signal; 2 when the command line or the
// missing token rules out a start; 1 when something fails later, such as the storage, the
// listening socket or the server loop.
int main(int argc, char** argv) {
  // Taken before parseCommandLine, so FROM and TO are never read as service options.
  if (argc >= 2 && std::string(argv[1]) == "copy") return copyCommand(argc, argv);
  service::Config config;
  std::string error;
  switch (service::parseCommandLine(argc, argv, std::getenv("VANTRY_SERVICE_TOKEN"), config, error)) {
    case service::ParseResult::Help:
      std::fputs(service::usage().c_str(), stdout);
      return 0;
    case service::ParseResult::Error:
      std::fprintf(stderr, "vantry-service: %s\n", error.c_str());
      return 2;
    case service::ParseResult::Run:
      break;
  }

  // Stop signals are taken by sigwait below, not by a handler: every thread
  // started from here on inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This has to come before the first thread is created. A thread started earlier would keep
  // SIGINT and SIGTERM unblocked, and their default action would end the process without reaching
  // front.stop().
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the service

  // Anyone who reaches the address would be the operator: only loopback may run without a token.
  if (config.token.empty() && !service::isLoopback(config.host)) {
    std::fprintf(stderr,
                 "vantry-service: refusing to listen on %s without an operator token (--token-file, "
                 "VANTRY_SERVICE_TOKEN or \"token\" in the config)\n",
                 config.host.c_str());
    return 2;
  }
  if (config.token.empty())
    std::fputs(
        "vantry-service: warning: no operator token is set, so every local user may read and change "
        "everything; games still sign up and keep to their own players\n",
        stderr);

  try {
    service::StorageSettings storageSettings;
    storageSettings.connections = config.poolSize;
    storageSettings.statementTimeoutMs = config.statementTimeoutMs;
    const auto storage = service::openStorage(config.db, storageSettings);
    std::fprintf(stderr, "vantry-service: storage %s at %s\n", storage->engine(),
                 service::maskedLocation(config.db).c_str());
    service::Metrics metrics;
    const service::RetentionKeeper retention(*storage, config.keepDays, config.unboundDays);
    service::Router router(config, *storage, metrics);
    std::unique_ptr<service::Storage> dashboardStorage;
    if (!config.dashboardDb.empty()) {
      // Opened with the same storageSettings as the main storage, so the pool size and statement
      // timeout from the config hold for both databases.
      dashboardStorage = service::openReadOnly(config.dashboardDb, storageSettings);
      std::fprintf(stderr, "vantry-service: the dashboard reads from %s\n",
                   service::maskedLocation(config.dashboardDb).c_str());
      router.readDashboardFrom(*dashboardStorage);
    }
    service::FrontSettings settings;
    settings.limits.maxBody = config.maxBodyBytes;
    settings.workers = config.workers;
    settings.requestTimeout = std::chrono::milliseconds(config.requestTimeoutMs);
    settings.writeTimeout = std::chrono::milliseconds(config.writeTimeoutMs);
    settings.stopGrace = std::chrono::milliseconds(config.drainMs);
    settings.maxConnections = config.maxConnections;
    settings.maxPerAddress = config.maxPerAddress;
    // Declared after the storages, the metrics and the router, so it is destroyed before them and
    // what it was built on outlives it.
    service::Front front(router, metrics, settings);

    // Listening happens before the loop thread exists, so a failure can simply return. The port
    // that comes back is the one announced below, while the error message names the configured
    // one.
    const int port = front.listen(config.host, config.port);
    if (port < 0) {
      std::fprintf(stderr, "vantry-service: cannot listen on %s:%d\n", config.host.c_str(), config.port);
      return 1;
    }

    // Atomic because the loop thread sets it while the main thread polls it.
    std::atomic<bool> ended{false};
    std::thread loop([&] {
      front.run();
      ended = true;
    });
    std::printf("listening on %s:%d\n", config.host.c_str(), port);
    // Standard output is fully buffered when it goes to a pipe or file; without the flush a script
    // waiting for this line might not see it until exit.
    std::fflush(stdout);

    bool stopped = false;
    const timespec tick{0, 100 * 1000 * 1000};
    while (!ended && !stopped) {
      // Waits up to 100 ms (100 * 1000 * 1000 ns) and gives the signal's number, or -1 when the
      // time runs out. The timeout lets the loop notice `ended` even if no signal ever comes.
      const int sig = sigtimedwait(&stopSignals, nullptr, &tick);
      stopped = sig == SIGINT || sig == SIGTERM;
    }
    front.stop();
    // A std::thread destroyed while still joinable terminates the process, so the join is needed
    // on both ways out of the loop above.
    loop.join();
    // Without a signal, the loop can only have ended because front.run() returned by itself; that
    // exits with 1, so whatever started the service sees a failure.
    if (!stopped) {
      std::fputs("vantry-service: the server stopped unexpectedly\n", stderr);
      return 1;
    }
    std::fputs("vantry-service: stopped\n", stderr);
    return 0;
  } catch (const service::DatabaseError& e) {
    std::fprintf(stderr, "vantry-service: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantry-service: %s\n", e.what());
    return 1;
  }
}
