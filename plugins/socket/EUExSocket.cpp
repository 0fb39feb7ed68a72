#include "plugins/socket/EUExSocket.h"

#include <algorithm>

#include "base/DebugLog.h"
#include "plugins/socket/EUExSocketMgr.h"

namespace corvane {
namespace {

// The connect time-out: whole seconds of the page's milliseconds. A value
// under one second would otherwise give no time at all to connect, so it
// waits one second; 0 or less means no time-out.
std::optional<std::chrono::seconds> connectTimeout(int milliseconds) {
  if (milliseconds <= 0) {
    return std::nullopt;
  }
  return std::chrono::seconds(std::max(1, milliseconds / 1000));
}

}  // namespace

EUExSocket::EUExSocket(EUExSocketMgr& owner, std::string opId, SocketType type)
    : ZOdObj_(owner), opID_(std::move(opId)), sockType_(type) {}

EUExSocket::~EUExSocket() = default;

bool EUExSocket::openUdp(platform::Sockets& sockets, int localPort) {
  localPort_ = localPort;
  udp_client_ = sockets.openUdp(
      static_cast<std::uint16_t>(localPort), platform::BindFailure::Ignore,
      [this](const platform::Datagram& datagram) {
        // Each datagram stands alone: a character
        // cut off at its end stays broken.
        socket::Utf8Stream text;
        std::string body = text.take(datagram.bytes) + text.finish();
        ZOdObj_.socketReceived(
            *this, "{" + datagram.host + ":" + std::to_string(datagram.port) + "}" + body);
      });
  return udp_client_ != nullptr;
}

void EUExSocket::setPeer(platform::Sockets* sockets, const std::string& host, int port) {
  Port_ = port;
  Host_ = host;
  if (sockType_ != SocketType::Tcp || tcp_client_ != nullptr) {
    return;
  }
  if (sockets == nullptr) {
    // Without a socket layer the connect cannot even start: as when the
    // system refuses to start one, nothing is reported.
    ZDNSLog("zodSocketMgr: no sockets on this platform");
    return;
  }
  connect(*sockets);
}

void EUExSocket::connect(platform::Sockets& sockets) {
  tcpState_ = TcpState::Connecting;
  incoming_ = socket::Utf8Stream();
  tcp_client_ = sockets.connectTcp(Host_, static_cast<std::uint16_t>(Port_),
                                   connectTimeout(timeOutInter_), tcpEvents());
}

platform::TcpEvents EUExSocket::tcpEvents() {
  platform::TcpEvents events;
  events.onConnected = [this] {
    tcpState_ = TcpState::Connected;
    ZOdObj_.socketConnected(*this);
  };
  events.onData = [this](std::string_view bytes) {
    ZOdObj_.socketReceived(*this, incoming_.take(bytes));
  };
  events.onClosed = [this](const std::string& reason) {
    ZDNSLog("zodSocketMgr: socket " + opID_ + " disconnected: " + reason);
    // The connection is gone; the page hears of it after any character
    // the last read left incomplete.
    std::string rest = incoming_.finish();
    dropConnection();
    ZOdObj_.socketReceived(*this, rest);
    ZOdObj_.socketDisconnected(*this);
  };
  return events;
}

void EUExSocket::dropConnection() {
  tcp_client_.reset();
  tcpState_ = TcpState::Idle;
}

void EUExSocket::send(std::string_view bytes, std::function<void(bool sent)> answer) {
  if (sockType_ == SocketType::Tcp) {
    // Bytes sent before any connect was started have nowhere to go.
    if (tcp_client_ != nullptr) {
      tcp_client_->send(bytes);
    }
    answer(true);
    return;
  }
  if (udp_client_ == nullptr) {
    answer(false);
    return;
  }
  std::weak_ptr<int> alive = lifeToken_;
  udp_client_->sendTo(Host_, static_cast<std::uint16_t>(Port_), bytes,
                      [alive, answer = std::move(answer)](bool accepted) {
                        if (!alive.expired()) {
                          answer(accepted);
                        }
                      });
}

void EUExSocket::close() {
  lifeToken_ = std::make_shared<int>(0);
  udp_client_.reset();
  const bool wasConnected = tcpState_ == TcpState::Connected;
  dropConnection();
  if (wasConnected) {
    ZOdObj_.socketDisconnected(*this);
  }
}

}  // namespace corvane
