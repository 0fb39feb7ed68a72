#pragma once

#include "platform/Sockets.h"

namespace corvane::platform::gio {

// Sockets over GIO: connections made by GSocketClient, then driven by
// GSocket sources on the thread-default main context of the thread that
// made them. No thread of its own; usable without GTK.
class GioSockets final : public Sockets {
 public:
  std::unique_ptr<TcpConnection> connectTcp(const std::string& host, std::uint16_t port,
                                            std::optional<std::chrono::seconds> timeout,
                                            TcpEvents events) override;
  std::unique_ptr<UdpSocket> openUdp(std::uint16_t localPort, BindFailure onBindFailure,
                                     std::function<void(const Datagram&)> onDatagram) override;
};

}  // namespace corvane::platform::gio
