/*
 * Forwards each request to the function that builds the socket, passing nothing of itself along,
 * so the returned sockets do not depend on this object.
 */
#include "platform/gio/GioSockets.h"

#include "platform/gio/GioTcpConnection.h"
#include "platform/gio/GioUdpSocket.h"

namespace corvane::platform::gio {

std::unique_ptr<TcpConnection> GioSockets::connectTcp(const std::string& host, std::uint16_t port,
                                                      std::optional<std::chrono::seconds> timeout,
                                                      TcpEvents events) {
  // Returns before the connection is made; the outcome arrives later through the events.
  return startTcpConnection(host, port, timeout, std::move(events));
}

std::unique_ptr<UdpSocket> GioSockets::openUdp(std::uint16_t localPort, BindFailure onBindFailure,
                                               std::function<void(const Datagram&)> onDatagram) {
  return openUdpSocket(localPort, onBindFailure, std::move(onDatagram));
}

}  // namespace corvane::platform::gio
