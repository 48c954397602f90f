#pragma once
// A listening socket on a free loopback port, for tests that stand in for a server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testing_support {

// Binds and listens on 127.0.0.1 at a port the system picks; returns the socket and sets `port`.
// A failed call throws with its reason, so a test never goes on with a wrong port.
inline int listenOnLoopback(int backlog, int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const char* failed = nullptr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    failed = "bind";
  else if (listen(fd, backlog) != 0)
    failed = "listen";
  else if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    failed = "getsockname";
  if (failed) {
    const std::string why = std::string(failed) + ": " + std::strerror(errno);
    close(fd);
    throw std::runtime_error(why);
  }
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace testing_support
