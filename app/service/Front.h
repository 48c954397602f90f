#pragma once
// The service's connections. One thread accepts, reads every request whole
// under a deadline and writes every response; a few workers only ever see
// complete requests. A client that is slow, silent or sends too much costs a
// socket and a buffer until its deadline, never a worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Metrics.h"
#include "RequestReader.h"
#include "Router.h"

namespace service {

struct FrontSettings {
  RequestLimits limits;
  // A whole request, from the moment it may start (connect, or the end of the
  // previous response on a kept-alive connection).
  std::chrono::milliseconds requestTimeout{5000};
  // A response the client takes no bytes of for this long: a slow download goes on as long as
  // it moves, a stalled one is dropped.
  std::chrono::milliseconds writeTimeout{10000};
  // After a refusal: time to read past what the client still sends, so it
  // gets the refusal rather than a reset.
  std::chrono::milliseconds lingerTimeout{1000};
  size_t lingerBytes = 16 << 20;
  // At a stop, requests begun or in hand are finished and answered for at most this long.
  std::chrono::milliseconds stopGrace{10000};
  size_t workers = 8;
  // At the limit, the connection idle longest makes room for a new one; with
  // none idle, new connections wait in the backlog.
  size_t maxConnections = 1024;
  size_t maxPerAddress = 256;  // one client address: its own idle ones go first, then it is refused
};

class Front {
 public:
  Front(Router& router, Metrics& metrics, FrontSettings settings);
  ~Front();
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;

  // Binds and listens: the port (the one chosen when `port` is 0), or -1.
  int listen(const std::string& host, int port);
  // Serves until stop(); false when the loop could not run.
  bool run();
  // From any thread, also before run().
  void stop();

 private:
  struct Connection;
  struct Job {
    uint64_t id;
    RequestHead head;
    std::string body;
    Peer peer;
    bool keepAlive;
    std::string requestId;
    double startedAt;
  };
  struct Finished {
    uint64_t id;
    std::string response;
    bool close;
  };
  using Clock = std::chrono::steady_clock;

  void work();
  void acceptAll();
  void takeFinished();
  void readable(Connection& c);
  void process(Connection& c);
  void processRequests(Connection& c);
  Finished answer(Job job);
  void deliver(Connection& c, std::string response, bool close);
  void refuse(Connection& c, const Refusal& refusal, std::chrono::milliseconds writeLimit);
  // True when the request was answered at once.
  bool dispatch(Connection& c);
  void flush(Connection& c);
  void responseSent(Connection& c);
  void watch(Connection& c);
  void drop(uint64_t id);
  bool makeRoom(const std::string* address);
  bool idle(const Connection& c) const;
  void sweep();
  void pauseAccepting(bool paused);
  void beginStop();

  Router& router_;
  Metrics& metrics_;
  const FrontSettings settings_;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> wakePending_{false};  // a worker has woken the loop for answers not yet taken
  bool stopping_ = false;
  Clock::time_point stopDeadline_{};
  bool acceptPaused_ = false;
  Clock::time_point acceptRetry_{};
  uint64_t nextId_ = 2;  // 0 and 1 name the listening socket and the wake-up
  std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
  std::unordered_map<std::string, size_t> perAddress_;

  std::mutex jobsLock_;
  std::condition_variable jobsReady_;
  std::deque<Job> jobs_;
  bool workersStop_ = false;
  std::mutex finishedLock_;
  std::vector<Finished> finished_;
  std::vector<std::thread> workers_;
};

}  // namespace service
