#pragma once

#include "platform/Sockets.h"

namespace corvane::platform::gio {

// Starts a TCP client connection over GIO (see Sockets::connectTcp).
std::unique_ptr<TcpConnection> startTcpConnection(const std::string& host, std::uint16_t port,
                                                  std::optional<std::chrono::seconds> timeout,
                                                  TcpEvents events);

}  // namespace corvane::platform::gio
