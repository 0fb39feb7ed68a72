#include "app/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

namespace {

// Binds a TCP socket on 127.0.0.1:`port` (0: any free port) and returns the
// port it got; the socket is closed again, so the port is free for the
// inspector a moment later.
std::optional<std::uint16_t> bindLoopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return std::nullopt;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  std::optional<std::uint16_t> bound;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    bound = ntohs(address.sin_port);
  }
  ::close(fd);
  return bound;
}

}  // namespace

std::optional<std::uint16_t> freeLoopbackPort(std::uint16_t preferred) {
  if (auto port = bindLoopback(preferred)) {
    return port;
  }
  return bindLoopback(0);
}

}  // namespace corvane
