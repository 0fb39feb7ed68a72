#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::testing {

enum class LoopbackFamily { IPv4, IPv6 };

// A TCP server on the loopback address, on a port of the system's choosing.
// Each connection it accepts is served on the server's own thread by
// `serve`, which gets the connected descriptor and returns when done (the
// descriptor is then closed). One connection at a time.
class LoopbackTcpPeer {
 public:
  explicit LoopbackTcpPeer(std::function<void(int fd)> serve,
                           LoopbackFamily family = LoopbackFamily::IPv4);
  ~LoopbackTcpPeer();
  LoopbackTcpPeer(const LoopbackTcpPeer&) = delete;
  LoopbackTcpPeer& operator=(const LoopbackTcpPeer&) = delete;

  std::uint16_t port() const { return port_; }
  int accepted() const { return accepted_.load(); }

  // Serving behaviours.
  // Sends back everything it receives until the client closes.
  static void echo(int fd);
  // Sends `bytes` in one write call, then closes.
  static std::function<void(int)> sendThenClose(std::string bytes);
  // Sends each part in its own write, a pause between them.
  static std::function<void(int)> sendInParts(std::vector<std::string> parts);

 private:
  void run();

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::function<void(int)> serve_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> serving_{-1};
  std::thread thread_;
};

// A UDP socket on the loopback address that sends every datagram back to
// where it came from.
class LoopbackUdpEcho {
 public:
  explicit LoopbackUdpEcho(LoopbackFamily family = LoopbackFamily::IPv4);
  ~LoopbackUdpEcho();
  LoopbackUdpEcho(const LoopbackUdpEcho&) = delete;
  LoopbackUdpEcho& operator=(const LoopbackUdpEcho&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A loopback TCP port whose listener never accepts and whose queue is
// full, so that a connect to it waits until it is given up.
class LoopbackUnansweredPort {
 public:
  LoopbackUnansweredPort();
  ~LoopbackUnansweredPort();
  LoopbackUnansweredPort(const LoopbackUnansweredPort&) = delete;
  LoopbackUnansweredPort& operator=(const LoopbackUnansweredPort&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  int filler_ = -1;
  std::uint16_t port_ = 0;
};

// A loopback TCP port where nothing listens (bound once, then released).
std::uint16_t closedTcpPort();

// Writes all of `bytes`; false on error.
bool writeAll(int fd, std::string_view bytes);

}  // namespace corvane::testing
