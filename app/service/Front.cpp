/*
 * Serves HTTP over TCP with one epoll thread that owns every connection and a pool of workers that
 * produce the slower answers. Bytes read go through the connection's RequestReader. A complete
 * request is answered on the loop thread or queued in jobs_, and a worker's result returns through
 * finished_ and an eventfd wake-up. Workers see copies in Job and Finished, not a Connection, so
 * connections_ and perAddress_ need no lock. listen() must succeed before run(), which blocks
 * until stop() is called or epoll fails. Many calls here can drop a connection, so callers keep
 * its id and look it up again.
 */
#include "Front.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace service {
namespace {

// Connection ids share this number space in the epoll data, so nextId_ must not hand out 0 or 1.
constexpr uint64_t kListenId = 0;
constexpr uint64_t kWakeId = 1;
constexpr size_t kReadChunk = 64 * 1024;

// For a family other than IPv4 or IPv6, `ip` becomes empty and `port` keeps the caller's value,
// which is how listen() can still return its initial -1.
void addressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (addr.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    port = ntohs(a.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    port = ntohs(a.sin6_port);
  }
  ip = text;
}

// The result is ignored on purpose: the write would block only with the eventfd counter at its
// ceiling, and then the descriptor is readable and the loop wakes anyway.
void wake(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

}  // namespace

// One client socket and the request it is on. The usual cycle is Reading, Handling, Writing,
// Reading; an instant answer skips Handling, and a response that closes ends in Lingering.
// Destroying the object closes the socket.
struct Front::Connection {
  enum class Phase {
    Reading,    // a request is coming in
    Handling,   // a worker has it
    Writing,    // its response is going out
    Lingering,  // refused or done: reading past what still comes, until the client closes
  };

  Connection(uint64_t id, int fd, const RequestLimits& limits) : id(id), fd(fd), reader(limits) {}
  ~Connection() { ::close(fd); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Events and answers carry this id rather than the descriptor, because the kernel reuses
  // descriptor numbers: a late answer for a closed connection finds nothing instead of reaching a
  // newcomer.
  uint64_t id;
  int fd;
  Peer peer;
  std::string requestId;
  double startedAt = 0;  // when the request's head was in
  // Set on accept and after each response; makeRoom() closes the connection with the oldest value
  // first.
  Clock::time_point idleSince;
  Phase phase = Phase::Reading;
  RequestReader reader;
  // May hold the start of the next request while the current one is being answered; responseSent()
  // goes on with it.
  std::string in;  // read, not yet taken by the reader
  std::string out;
  size_t sent = 0;
  // Its meaning follows the phase: time left to receive the request, to make progress in writing,
  // or to linger. It is not checked during Handling.
  Clock::time_point deadline;
  // Keeps the screening, the request id and the start time to once per request, though the body
  // may arrive over many reads.
  bool screened = false;
  bool closeAfter = false;
  std::chrono::milliseconds writeLimit{0};  // how long the response being written may stall
  size_t lingered = 0;
  // The event mask last given to epoll, so that watch() can skip a system call when nothing
  // changes.
  uint32_t watching = 0;
  bool registered = false;
  bool processing = false;  // inside process(): requests answered at once do not nest
};

// A failure to create either descriptor is not reported here; listen() then returns -1.
Front::Front(Router& router, Metrics& metrics, FrontSettings settings)
    : router_(router), metrics_(metrics), settings_(settings) {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epollFd_ >= 0 && wakeFd_ >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeId;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  }
}

Front::~Front() {
  connections_.clear();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
}

// Binds the first resolved address that works and returns the port really bound, or -1 on failure.
// With port 0 the kernel picks one, so the number is read back from the socket.
int Front::listen(const std::string& host, int port) {
  if (epollFd_ < 0 || wakeFd_ < 0) return -1;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // Address reuse only: a second instance on the same port must fail to
    // bind, not share the traffic (no SO_REUSEPORT).
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
      listenFd_ = fd;
    else
      ::close(fd);
  }
  freeaddrinfo(found);
  if (listenFd_ < 0) return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
  std::string ip;
  int boundPort = -1;
  addressOf(bound, ip, boundPort);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kListenId;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
  return boundPort;
}

// Only sets a flag and wakes the loop, so another thread may call it; the shutdown work itself
// runs on the loop thread in beginStop().
void Front::stop() {
  stopRequested_ = true;
  if (wakeFd_ >= 0) wake(wakeFd_);
}

bool Front::run() {
  if (listenFd_ < 0) return false;
  for (size_t i = 0; i < std::max<size_t>(1, settings_.workers); ++i)
    workers_.emplace_back([this] { work(); });

  epoll_event events[64];
  auto nextSweep = Clock::now();
  for (;;) {
    if (stopRequested_ && !stopping_) beginStop();
    // After a stop the loop keeps serving until the last connection has gone or stopGrace has run
    // out, whichever comes first.
    if (stopping_ && (connections_.empty() || Clock::now() >= stopDeadline_)) break;
    // The 50 ms timeout lets deadlines and the stop grace be noticed even when no socket has
    // events.
    const int n = epoll_wait(epollFd_, events, 64, 50);
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[i].data.u64;
      if (id == kListenId) {
        acceptAll();
        continue;
      }
      if (id == kWakeId) {
        // Reading resets the counter; left unread, the level-triggered eventfd would be reported
        // again at once. It is drained before the answers are taken, so a wake-up arriving in
        // between still shows in the next round.
        uint64_t count;
        while (::read(wakeFd_, &count, sizeof count) > 0) {
        }
        takeFinished();
        continue;
      }
      // An earlier event in the same batch may have dropped this connection, for instance to make
      // room for a new one.
      auto it = connections_.find(id);
      if (it == connections_.end()) continue;
      Connection& c = *it->second;
      if (events[i].events & EPOLLOUT) flush(c);
      // flush() may have dropped the connection.
      if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && connections_.count(id)) readable(c);
    }
    if (Clock::now() >= nextSweep) {
      sweep();
      nextSweep = Clock::now() + std::chrono::milliseconds(50);
    }
  }

  {
    // Set under the lock so that a worker between testing the condition and going to sleep cannot
    // miss the notification.
    std::lock_guard guard(jobsLock_);
    workersStop_ = true;
  }
  jobsReady_.notify_all();
  // A worker finishes the job it holds before it ends, so this can wait past the grace period;
  // jobs still queued are not started.
  for (auto& w : workers_) w.join();
  workers_.clear();
  connections_.clear();
  return true;
}

void Front::beginStop() {
  stopping_ = true;
  stopDeadline_ = Clock::now() + settings_.stopGrace;
  if (listenFd_ >= 0) {
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
    ::close(listenFd_);
    listenFd_ = -1;
  }
  // Requests begun or in hand are finished and answered (then the connection
  // closes); connections waiting for a request are closed now. Bytes already
  // arrived count as a request begun.
  std::vector<uint64_t> quiet;
  // Ids are collected first because readable() and drop() can erase from the map being walked.
  for (const auto& [id, c] : connections_) {
    if (idle(*c)) quiet.push_back(id);
  }
  // Reading picks up bytes that have arrived in the socket; a connection with none gets EAGAIN,
  // stays idle and is closed in the second pass.
  for (const uint64_t id : quiet) {
    if (auto it = connections_.find(id); it != connections_.end()) readable(*it->second);
  }
  std::vector<uint64_t> waiting;
  for (const auto& [id, c] : connections_) {
    if (idle(*c) || c->phase == Connection::Phase::Lingering) waiting.push_back(id);
  }
  for (const uint64_t id : waiting) drop(id);
}

bool Front::idle(const Connection& c) const {
  return c.phase == Connection::Phase::Reading && !c.reader.started() && c.in.empty() && c.out.empty();
}

// Closes the connection idle longest (of `address` only, when given); false when none is idle.
// One whose bytes have arrived but not been read yet is not idle: it is read first.
bool Front::makeRoom(const std::string* address) {
  for (;;) {
    const Connection* oldest = nullptr;
    for (const auto& [id, c] : connections_) {
      if (!idle(*c) || (address && c->peer.remoteAddress != *address)) continue;
      if (!oldest || c->idleSince < oldest->idleSince) oldest = c.get();
    }
    if (!oldest) return false;
    char byte = 0;
    // Peeks without consuming. Bytes waiting mean a request has begun, so it is read and the
    // search starts over; end of stream or an error falls through to the drop.
    if (::recv(oldest->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
      readable(*connections_.at(oldest->id));
      continue;
    }
    drop(oldest->id);
    return true;
  }
}

void Front::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(jobsLock_);
      jobsReady_.wait(lock, [this] { return workersStop_ || !jobs_.empty(); });
      // Tested before the queue is touched, so a stop wins over waiting jobs.
      if (workersStop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Finished done = answer(std::move(job));
    {
      std::lock_guard guard(finishedLock_);
      finished_.push_back(std::move(done));
    }
    // One wake-up for answers that finish together: the loop takes them all at once.
    if (!wakePending_.exchange(true)) wake(wakeFd_);
  }
}

// Runs on a worker or, for instant requests, on the loop thread, and works from the job alone. An
// exception becomes a 500 that closes the connection, so it does not end the thread.
Front::Finished Front::answer(Job job) {
  Finished done{job.id, {}, !job.keepAlive};
  try {
    const Response response =
        router_.respond(job.head, std::move(job.body), job.peer, job.requestId, job.startedAt);
    done.response = wireResponse(response, job.keepAlive, job.head.method == "HEAD");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "request failed: %s\n", e.what());
    done.response = wireRefusal(Refusal{500, "internal error", {}});
    done.close = true;
  }
  return done;
}

void Front::acceptAll() {
  while (!acceptPaused_) {
    // Room is made before accepting, so with no idle connection to close the newcomer waits in the
    // kernel's backlog.
    if (connections_.size() >= settings_.maxConnections && !makeRoom(nullptr)) {
      pauseAccepting(true);
      return;
    }
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    const int fd =
        accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: wait for some to close rather than spin on the listener.
        pauseAccepting(true);
        acceptRetry_ = Clock::now() + std::chrono::milliseconds(100);
      }
      // Otherwise the backlog is usually just empty; the level-triggered listener is reported
      // again if a client is still waiting.
      return;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto c = std::make_unique<Connection>(nextId_++, fd, settings_.limits);
    addressOf(addr, c->peer.remoteAddress, c->peer.remotePort);
    // One address may not hold most of the slots: its own idle connections make room first.
    if (perAddress_[c->peer.remoteAddress] >= settings_.maxPerAddress && !makeRoom(&c->peer.remoteAddress)) {
      ::shutdown(fd, SHUT_RDWR);
      continue;  // closed at once; `c` goes with it
    }
    // Looked up afresh, since makeRoom() may have erased the entry: with maxPerAddress 1, dropping
    // the old connection takes the count from 1 to 0 and removes it, and this line puts it back at
    // 1.
    ++perAddress_[c->peer.remoteAddress];
    metrics_.connectionOpened();
    c->deadline = Clock::now() + settings_.requestTimeout;
    c->idleSince = Clock::now();
    Connection& added = *c;
    connections_.emplace(c->id, std::move(c));
    watch(added);
  }
}

void Front::pauseAccepting(bool paused) {
  if (listenFd_ < 0 || paused == acceptPaused_) return;
  acceptPaused_ = paused;
  epoll_event ev{};
  // An empty mask silences the listener; with clients waiting in the backlog it would otherwise
  // wake the loop again and again.
  ev.events = paused ? 0u : uint32_t{EPOLLIN};
  ev.data.u64 = kListenId;
  epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &ev);
}

// Brings the epoll registration in line with the phase. Call it after a change of phase or of
// unsent output.
void Front::watch(Connection& c) {
  uint32_t events = 0;
  switch (c.phase) {
    case Connection::Phase::Reading:
      events = EPOLLIN | (c.sent < c.out.size() ? uint32_t{EPOLLOUT} : 0u);
      break;
    case Connection::Phase::Handling:
      break;  // not even hang-ups: the worker's answer comes first
    case Connection::Phase::Writing:
      events = EPOLLOUT;
      break;
    case Connection::Phase::Lingering:
      events = EPOLLIN;
      break;
  }
  if (events == 0) {
    // Removed rather than given an empty mask, because epoll reports EPOLLHUP and EPOLLERR even
    // when they are not asked for.
    if (c.registered) epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    c.registered = false;
    c.watching = 0;
    return;
  }
  if (c.registered && events == c.watching) return;
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = c.id;
  epoll_ctl(epollFd_, c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &ev);
  c.registered = true;
  c.watching = events;
}

// The one place where a single connection is removed with its counts kept right. An unknown id
// does nothing; after a real drop, references to the connection dangle.
void Front::drop(uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  if (it->second->registered) epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second->fd, nullptr);
  if (auto count = perAddress_.find(it->second->peer.remoteAddress); count != perAddress_.end()) {
    if (--count->second == 0) perAddress_.erase(count);
  }
  metrics_.connectionClosed();
  connections_.erase(it);
  // A freed slot reopens the listener, except within the 100 ms wait that follows a shortage of
  // descriptors.
  if (acceptPaused_ && connections_.size() < settings_.maxConnections && Clock::now() >= acceptRetry_)
    pauseAccepting(false);
}

void Front::readable(Connection& c) {
  char buf[kReadChunk];
  if (c.phase == Connection::Phase::Lingering) {
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // The byte count adds up over all reads and the deadline is not renewed, so a client that
    // keeps sending is cut off by lingerBytes or lingerTimeout.
    if (n <= 0 || (c.lingered += static_cast<size_t>(n)) > settings_.lingerBytes) drop(c.id);
    return;
  }
  if (c.phase != Connection::Phase::Reading) {
    // A hang-up while a response is pending: nobody is left to take it.
    drop(c.id);
    return;
  }
  // One read of at most 64 KiB per event; epoll reports the rest again, so a large upload takes
  // turns with other connections.
  const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    drop(c.id);  // the client left before its request was whole
    return;
  }
  c.in.append(buf, static_cast<size_t>(n));
  process(c);
}

void Front::process(Connection& c) {
  // Answers given at once come back here through responseSent(): the loop below takes the next request.
  if (c.processing) return;
  c.processing = true;
  const uint64_t id = c.id;
  processRequests(c);
  // Found again by id, because `c` may have been destroyed while its requests were processed.
  if (auto it = connections_.find(id); it != connections_.end()) it->second->processing = false;
}

void Front::processRequests(Connection& c) {
  const uint64_t id = c.id;
  while (c.phase == Connection::Phase::Reading && !c.in.empty()) {
    const size_t used = c.reader.feed(c.in);
    // What the reader did not use stays for the next request. If 300 bytes arrive and the first
    // request ends at 200, the other 100 wait here for the next turn of the loop.
    c.in.erase(0, used);
    const auto state = c.reader.state();
    if (state == RequestReader::State::Failed) {
      refuse(c, c.reader.refusal(), settings_.writeTimeout);
      return;
    }
    if (state == RequestReader::State::Head) continue;
    if (!c.screened) {
      c.screened = true;
      c.requestId = newRequestId();
      c.startedAt = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
      // The head is judged before dispatch, and before the rest of a body that is still on its
      // way, so a refused upload need not be received whole.
      if (auto refusal = router_.screen(c.reader.head())) {
        refuse(c, *refusal, settings_.writeTimeout);
        return;
      }
      if (c.reader.expectsContinue()) {
        c.out += "HTTP/1.1 100 Continue\r\n\r\n";
        // The phase stays Reading: flush() sends what it can and watch() asks for EPOLLOUT if some
        // is left.
        flush(c);
        if (!connections_.count(id)) return;
      }
    }
    if (state == RequestReader::State::Done) {
      // False means a worker has the request. After an instant answer the loop goes on only if the
      // response went out whole and the phase is Reading again.
      if (!dispatch(c) || !connections_.count(id)) return;
    }
  }
}

// Answers without the router's respond() and always closes, since the rest of the request may
// still be coming. It may run before the head is complete, hence the "-" placeholders, the late
// request id and a duration of 0.
void Front::refuse(Connection& c, const Refusal& refusal, std::chrono::milliseconds writeLimit) {
  const RequestHead& head = c.reader.head();
  if (c.requestId.empty()) c.requestId = newRequestId();
  const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  router_.logRequest(head.method.empty() ? "-" : head.method, head.target.empty() ? "-" : head.target,
                     refusal.status, c.peer, c.requestId, c.startedAt > 0 ? now - c.startedAt : 0);
  c.out = wireRefusal(refusal);
  c.sent = 0;
  c.phase = Connection::Phase::Writing;
  c.closeAfter = true;
  c.writeLimit = writeLimit;
  c.deadline = Clock::now() + writeLimit;
  flush(c);
}

// Returns true when the answer was delivered here, which may also have dropped `c`, and false when
// a worker took the job.
bool Front::dispatch(Connection& c) {
  Job job{
      c.id,        c.reader.head(), c.reader.takeBody(), c.peer, c.reader.head().keepAlive() && !stopping_,
      c.requestId, c.startedAt};
  // What needs no database is answered here: two hand-overs between threads cost more than the answer.
  if (router_.instant(job.head)) {
    Finished done = answer(std::move(job));
    deliver(c, std::move(done.response), done.close);
    return true;
  }
  c.phase = Connection::Phase::Handling;
  // Unregistered before the job is queued, so no socket event interrupts the wait for the answer.
  watch(c);
  {
    std::lock_guard guard(jobsLock_);
    jobs_.push_back(std::move(job));
  }
  jobsReady_.notify_one();
  return false;
}

void Front::deliver(Connection& c, std::string response, bool close) {
  c.out = std::move(response);
  c.sent = 0;
  // stopping_ is checked again because the stop may have begun while a worker held the request.
  c.closeAfter = close || stopping_;
  c.phase = Connection::Phase::Writing;
  c.writeLimit = settings_.writeTimeout;
  c.deadline = Clock::now() + settings_.writeTimeout;
  flush(c);
}

void Front::takeFinished() {
  std::vector<Finished> done;
  // Cleared before the swap. The other way round, a worker adding its answer between the two would
  // see the flag still set, send no wake-up, and leave that answer waiting for a later one.
  wakePending_ = false;
  {
    std::lock_guard guard(finishedLock_);
    done.swap(finished_);
  }
  for (auto& f : done) {
    auto it = connections_.find(f.id);
    // The client's connection was dropped while the worker was busy; its answer is discarded.
    if (it == connections_.end()) continue;
    deliver(*it->second, std::move(f.response), f.close);
  }
}

// Sends until all is out or the socket is full, in which case EPOLLOUT brings it back here. It may
// drop `c`, or through responseSent() start the next request.
void Front::flush(Connection& c) {
  while (c.sent < c.out.size()) {
    const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      watch(c);
      return;
    }
    if (n <= 0) {
      drop(c.id);
      return;
    }
    c.sent += static_cast<size_t>(n);
    // Each bit of progress renews the deadline, so writeLimit bounds a stall and not the whole
    // transfer: with a 10 s limit, a client taking some bytes every 5 s is served to the end.
    if (c.phase == Connection::Phase::Writing) c.deadline = Clock::now() + c.writeLimit;
  }
  c.out.clear();
  c.sent = 0;
  if (c.phase == Connection::Phase::Writing)
    responseSent(c);
  else
    watch(c);
}

void Front::responseSent(Connection& c) {
  if (c.closeAfter) {
    // Half-close and read on for a moment: closing with unread bytes would
    // reset the connection and could cost the client the response it was sent.
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Connection::Phase::Lingering;
    c.deadline = Clock::now() + settings_.lingerTimeout;
    watch(c);
    return;
  }
  // A fresh reader and cleared per-request fields; `in` is kept, as it may hold the next request.
  c.reader = RequestReader(settings_.limits);
  c.screened = false;
  c.requestId.clear();
  c.startedAt = 0;
  c.phase = Connection::Phase::Reading;
  c.deadline = Clock::now() + settings_.requestTimeout;
  c.idleSince = Clock::now();
  watch(c);
  process(c);  // a request that was already sent behind this one
}

// Enforces the deadlines and reopens a paused listener. run() calls it about every 50 ms, so a
// timeout can take effect that much late.
void Front::sweep() {
  const auto now = Clock::now();
  if (acceptPaused_ && connections_.size() < settings_.maxConnections && now >= acceptRetry_) {
    pauseAccepting(false);
    acceptAll();
  }
  std::vector<uint64_t> late;
  for (const auto& [id, c] : connections_) {
    // A connection in Handling is skipped: the worker's time is not limited here.
    if (c->phase != Connection::Phase::Handling && now >= c->deadline) late.push_back(id);
  }
  for (const uint64_t id : late) {
    auto it = connections_.find(id);
    if (it == connections_.end()) continue;
    Connection& c = *it->second;
    // A request begun and not finished in time is told so; an idle connection just closes.
    if (c.phase == Connection::Phase::Reading && c.reader.started() && c.out.empty())
      refuse(c, Refusal{408, "the request took too long", {}}, settings_.lingerTimeout);
    else
      drop(id);
  }
}

}  // namespace service
