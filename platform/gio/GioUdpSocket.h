#pragma once

#include "platform/Sockets.h"

namespace corvane::platform::gio {

// Opens a UDP socket over GIO (see Sockets::openUdp).
std::unique_ptr<UdpSocket> openUdpSocket(std::uint16_t localPort, BindFailure onBindFailure,
                                         std::function<void(const Datagram&)> onDatagram);

}  // namespace corvane::platform::gio
