#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// What a TCP client connection tells its owner. Every call arrives on the
// main loop; the owner may destroy the connection from inside any of them.
struct TcpEvents {
  // The connection is up; bytes sent before this were queued and go out now.
  std::function<void()> onConnected;
  // One block of bytes as the socket delivered it (never empty).
  std::function<void(std::string_view bytes)> onData;
  // The connection ended or never came up: connect failure or time-out,
  // the peer's close, an error. `reason` is for the engine log. Nothing
  // follows it.
  std::function<void(const std::string& reason)> onClosed;
};

// One TCP client connection, connecting from the moment it exists.
// Destroying it closes the socket at once, drops unsent bytes and reports
// nothing.
class TcpConnection {
 public:
  virtual ~TcpConnection() = default;
  // Queues bytes for writing; they are written in order once connected.
  virtual void send(std::string_view bytes) = 0;
};

// A datagram from a peer; `host` is the sender's address as text (IPv4
// dotted or IPv6), `port` its port.
struct Datagram {
  std::string host;
  std::uint16_t port = 0;
  std::string_view bytes;
};

// One UDP socket, receiving from the moment it exists until destroyed.
class UdpSocket {
 public:
  virtual ~UdpSocket() = default;
  // Sends one datagram to host:port. `accepted` is called on the main loop
  // (possibly before sendTo returns) with false when the datagram could
  // not be handed to the system; it is never called once the socket is
  // destroyed.
  virtual void sendTo(const std::string& host, std::uint16_t port, std::string_view bytes,
                      std::function<void(bool accepted)> accepted) = 0;
  // The local port the socket is bound to.
  virtual std::uint16_t localPort() const = 0;
};

enum class BindFailure { Ignore, Fail };

// Raw sockets for page script: TCP clients and UDP, every event on the main
// loop, no thread per socket.
class Sockets {
 public:
  virtual ~Sockets() = default;

  // Starts connecting to host:port. `timeout` bounds the connect only;
  // absent waits as long as the system does.
  virtual std::unique_ptr<TcpConnection> connectTcp(const std::string& host, std::uint16_t port,
                                                    std::optional<std::chrono::seconds> timeout,
                                                    TcpEvents events) = 0;
  // Opens a UDP socket (broadcast allowed) bound to `localPort` on every
  // address, 0 for any port. A failed bind leaves the socket on a port of
  // the system's choosing when `onBindFailure` is Ignore. Null when no
  // socket could be made at all.
  virtual std::unique_ptr<UdpSocket> openUdp(std::uint16_t localPort, BindFailure onBindFailure,
                                             std::function<void(const Datagram&)> onDatagram) = 0;
};

}  // namespace corvane::platform
