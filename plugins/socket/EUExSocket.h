#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Sockets.h"
#include "plugins/socket/Utf8Stream.h"

namespace corvane {

class EUExSocketMgr;

enum class SocketType { Tcp = 0, Udp = 1 };

// One socket of a page: a TCP client that may connect again after a
// disconnect, or a UDP socket receiving from the moment it exists. It tells
// its manager what happens; the manager speaks to the page.
class EUExSocket {
 public:
  EUExSocket(EUExSocketMgr& owner, std::string opId, SocketType type);
  ~EUExSocket();
  EUExSocket(const EUExSocket&) = delete;
  EUExSocket& operator=(const EUExSocket&) = delete;

  // Makes the UDP socket on `localPort` (0 for any); false when none could
  // be made.
  bool openUdp(platform::Sockets& sockets, int localPort);
  void setTimeOut(int milliseconds) { timeOutInter_ = milliseconds; }
  // Sets the peer; a TCP socket not yet connecting starts connecting to it.
  void setPeer(platform::Sockets* sockets, const std::string& host, int port);
  // TCP: queued, answered true at once. UDP: `answer` says whether the
  // datagram was handed to the system.
  void send(std::string_view bytes, std::function<void(bool sent)> answer);
  // Ends the socket. A connected TCP socket reports its disconnect; a
  // connection attempt is abandoned silently.
  void close();

  const std::string& opId() const { return opID_; }
  SocketType type() const { return sockType_; }

 private:
  enum class TcpState { Idle, Connecting, Connected };

  void connect(platform::Sockets& sockets);
  void dropConnection();
  platform::TcpEvents tcpEvents();

  EUExSocketMgr& ZOdObj_;
  std::string opID_;
  SocketType sockType_;
  int Port_ = 0;
  int timeOutInter_ = 0;
  std::string Host_;
  int localPort_ = 0;
  std::unique_ptr<platform::TcpConnection> tcp_client_;
  std::unique_ptr<platform::UdpSocket> udp_client_;
  TcpState tcpState_ = TcpState::Idle;
  // Bytes of a character that the last read split.
  socket::Utf8Stream incoming_;
  // Replaced whenever the socket ends, so that a UDP answer still under
  // way for this socket finds it gone.
  std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
};

}  // namespace corvane
