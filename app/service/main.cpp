// vantry-service: the maker's companion web service, for local runs and
// end-to-end tests on loopback.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "Config.h"
#include "Copy.h"
#include "Front.h"
#include "Retention.h"
#include "Server.h"
#include "Storage.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "copy") {
    if (argc != 4) {
      std::fputs("usage: vantry-service copy FROM TO   (each a SQLite file or a postgresql:// URL)\n",
                 stderr);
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
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the service

  try {
    const auto storage = service::openStorage(config.db);
    std::fprintf(stderr, "vantry-service: storage %s at %s\n", storage->engine(),
                 service::maskedLocation(config.db).c_str());
    const service::RetentionKeeper retention(*storage, config.keepDays);
    service::Server server(config, *storage);
    service::FrontSettings settings;
    settings.limits.maxBody = config.maxBodyBytes;
    service::Front front(server, settings);

    const int port = front.listen(config.host, config.port);
    if (port < 0) {
      std::fprintf(stderr, "vantry-service: cannot listen on %s:%d\n", config.host.c_str(), config.port);
      return 1;
    }

    std::atomic<bool> ended{false};
    std::thread loop([&] {
      front.run();
      ended = true;
    });
    std::printf("listening on %s:%d\n", config.host.c_str(), port);
    std::fflush(stdout);

    bool stopped = false;
    const timespec tick{0, 100 * 1000 * 1000};
    while (!ended && !stopped) {
      const int sig = sigtimedwait(&stopSignals, nullptr, &tick);
      stopped = sig == SIGINT || sig == SIGTERM;
    }
    front.stop();
    loop.join();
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
