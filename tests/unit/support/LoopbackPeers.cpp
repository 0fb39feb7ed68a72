#include "support/LoopbackPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane::testing {
namespace {

// A socket of `type` bound to the loopback address of `family` on `port`
// (0 for any); aborts the test program when that fails, as nothing could
// be tested.
int boundLoopback(LoopbackFamily family, int type, std::uint16_t port, std::uint16_t* boundPort) {
  const int domain = family == LoopbackFamily::IPv4 ? AF_INET : AF_INET6;
  int fd = ::socket(domain, type | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::abort();
  }
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == LoopbackFamily::IPv4) {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_port = htons(port);
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(sockaddr_in);
  } else {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_port = htons(port);
    address->sin6_addr = in6addr_loopback;
    length = sizeof(sockaddr_in6);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    std::abort();
  }
  *boundPort =
      ntohs(family == LoopbackFamily::IPv4 ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  return fd;
}

// Waits up to 50 ms for `fd` to become readable, so that loops notice a
// stop request.
bool readableSoon(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 50) > 0;
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  return true;
}

LoopbackTcpPeer::LoopbackTcpPeer(std::function<void(int fd)> serve, LoopbackFamily family)
    : serve_(std::move(serve)) {
  listener_ = boundLoopback(family, SOCK_STREAM, 0, &port_);
  if (::listen(listener_, 8) != 0) {
    std::abort();
  }
  thread_ = std::thread([this] { run(); });
}

LoopbackTcpPeer::~LoopbackTcpPeer() {
  stopping_ = true;
  // A connection still being served ends now, even while its client keeps
  // its end open.
  const int serving = serving_.load();
  if (serving >= 0) {
    ::shutdown(serving, SHUT_RDWR);
  }
  thread_.join();
  ::close(listener_);
}

void LoopbackTcpPeer::run() {
  while (!stopping_) {
    if (!readableSoon(listener_)) {
      continue;
    }
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    ++accepted_;
    serving_ = fd;
    // The client sees its connect complete before this accept, so the
    // server may be stopping already; it then serves nothing. (Either this
    // check or the destructor's shutdown catches the connection.)
    if (!stopping_) {
      serve_(fd);
    }
    serving_ = -1;
    ::close(fd);
  }
}

void LoopbackTcpPeer::echo(int fd) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t count = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (count <= 0 || !writeAll(fd, std::string_view(buffer.data(), static_cast<size_t>(count)))) {
      return;
    }
  }
}

std::function<void(int)> LoopbackTcpPeer::sendThenClose(std::string bytes) {
  return [bytes = std::move(bytes)](int fd) { writeAll(fd, bytes); };
}

std::function<void(int)> LoopbackTcpPeer::sendInParts(std::vector<std::string> parts) {
  return [parts = std::move(parts)](int fd) {
    for (const std::string& part : parts) {
      writeAll(fd, part);
      // Long enough for the client to read each part on its own.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Hold the connection until the client closes it.
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
  };
}

LoopbackUdpEcho::LoopbackUdpEcho(LoopbackFamily family) {
  socket_ = boundLoopback(family, SOCK_DGRAM, 0, &port_);
  thread_ = std::thread([this] {
    std::vector<char> buffer(65536);
    while (!stopping_) {
      if (!readableSoon(socket_)) {
        continue;
      }
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      const ssize_t count = ::recvfrom(socket_, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (count >= 0) {
        ::sendto(socket_, buffer.data(), static_cast<size_t>(count), 0,
                 reinterpret_cast<sockaddr*>(&from), fromLength);
      }
    }
  });
}

LoopbackUdpEcho::~LoopbackUdpEcho() {
  stopping_ = true;
  thread_.join();
  ::close(socket_);
}

LoopbackUnansweredPort::LoopbackUnansweredPort() {
  listener_ = boundLoopback(LoopbackFamily::IPv4, SOCK_STREAM, 0, &port_);
  // A backlog of 0 holds one connection; the filler takes that place, and
  // the kernel drops the handshakes of every later connect.
  if (::listen(listener_, 0) != 0) {
    std::abort();
  }
  filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::abort();
  }
}

LoopbackUnansweredPort::~LoopbackUnansweredPort() {
  ::close(filler_);
  ::close(listener_);
}

std::uint16_t closedTcpPort() {
  std::uint16_t port = 0;
  int fd = boundLoopback(LoopbackFamily::IPv4, SOCK_STREAM, 0, &port);
  ::close(fd);
  return port;
}

}  // namespace corvane::testing
