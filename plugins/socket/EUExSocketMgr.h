#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/EUExBase.h"
#include "plugins/socket/EUExSocket.h"

namespace corvane {

// zodSocketMgr: raw TCP client and UDP sockets for page script, each kept
// under the opId the page chose.
class EUExSocketMgr : public EUExPlugin<EUExSocketMgr> {
 public:
  using EUExPlugin::EUExPlugin;
  ~EUExSocketMgr() override;

  static const MethodTable& methodTable();

  // (opId) → cbCreateTCPSocket 0, or 1 when the opId is in use.
  void createTCPSocket(const std::vector<std::string>& args);
  // (opId, local port) → cbCreateUDPSocket 0, or 1 when the opId is in use
  // or no socket could be made.
  void createUDPSocket(const std::vector<std::string>& args);
  // (opId, milliseconds): the connect time-out of a TCP socket.
  void setTimeOut(const std::vector<std::string>& args);
  // (opId, host, port): TCP connects (cbConnected or onDisconnected); UDP
  // only remembers the destination.
  void setInetAddressAndPort(const std::vector<std::string>& args);
  // (opId, text) → cbSendData 0, or 1 for an unknown opId or a refused
  // datagram.
  void sendData(const std::vector<std::string>& args);
  // (opId): ends and forgets the socket.
  void closeSocket(const std::vector<std::string>& args);

  // Closes and forgets every socket without events.
  void clean() override;

  // --- What the sockets report ------------------------------------------------
  void socketConnected(const EUExSocket& socket);
  // `text` is UTF-8 text; an empty one sends nothing.
  void socketReceived(const EUExSocket& socket, const std::string& text);
  void socketDisconnected(const EUExSocket& socket);

  // Sockets one page may hold at once.
  static constexpr size_t kMaxSockets = 256;

 private:
  EUExSocket* find(const std::string& opId);
  bool createSocket(const std::string& opId, SocketType type, int localPort);

  std::map<std::string, std::unique_ptr<EUExSocket>> sobjDict_;
  bool warnedAboutLimit_ = false;
};

}  // namespace corvane
