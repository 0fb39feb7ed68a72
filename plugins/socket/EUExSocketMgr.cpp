/*
 * Keeps a page's sockets in a map under the opId strings the page chose, and carries calls one way
 * and events the other. A create call fills an entry, and the later calls find it by the same opId
 * and pass the work to that EUExSocket. The socket reports back through the three socket...
 * methods, which run script in the page. Script receives the number opIdValue makes of the opId,
 * not the string used as the key. Removing an entry destroys its socket.
 */
#include "plugins/socket/EUExSocketMgr.h"

#include "base/BUtility.h"
#include "base/DebugLog.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"
#include "plugins/filemgr/NumericArgument.h"

namespace corvane {
namespace {

// Null both without a view and on a platform without sockets. Callers must expect it: UDP creation
// then fails, and setPeer logs and does not connect.
platform::Sockets* socketsOf(PluginHost* view) {
  return view != nullptr ? view->platform().sockets() : nullptr;
}

int intArgument(const std::string& text) {
  return filemgr::intValue(text);
}

}  // namespace

EUExSocketMgr::~EUExSocketMgr() {
  // Sockets report to this manager; they go first, silently.
  sobjDict_.clear();
}

const EUExSocketMgr::MethodTable& EUExSocketMgr::methodTable() {
  static const MethodTable table{
      {"createTCPSocket", &EUExSocketMgr::createTCPSocket},
      {"createUDPSocket", &EUExSocketMgr::createUDPSocket},
      {"setTimeOut", &EUExSocketMgr::setTimeOut},
      {"setInetAddressAndPort", &EUExSocketMgr::setInetAddressAndPort},
      {"sendData", &EUExSocketMgr::sendData},
      {"closeSocket", &EUExSocketMgr::closeSocket},
  };
  return table;
}

// The map keeps ownership, so the pointer holds only until the entry is erased.
EUExSocket* EUExSocketMgr::find(const std::string& opId) {
  auto it = sobjDict_.find(opId);
  return it == sobjDict_.end() ? nullptr : it->second.get();
}

// The duplicate test comes before the limit test, so reusing an opId at the limit is refused
// without spending the one warning.
bool EUExSocketMgr::createSocket(const std::string& opId, SocketType type, int localPort) {
  if (find(opId) != nullptr) {
    return false;
  }
  // With 256 sockets stored, the 257th is refused.
  if (sobjDict_.size() >= kMaxSockets) {
    // Each socket holds a descriptor; one page must not take all the
    // process has.
    if (!warnedAboutLimit_) {
      warnedAboutLimit_ = true;
      warnAuthor("corvane: zodSocketMgr gives a page at most " + std::to_string(kMaxSockets) +
                 " sockets; socket " + opId + " and further ones are refused until some close");
    }
    return false;
  }
  // A UDP socket is opened before it enters the map, so a failure destroys it here and leaves the
  // opId free. Its receive handler holds the object's address, which moving the unique_ptr does
  // not change.
  auto socket = std::make_unique<EUExSocket>(*this, opId, type);
  if (type == SocketType::Udp) {
    platform::Sockets* sockets = socketsOf(meBrwView());
    if (sockets == nullptr || !socket->openUdp(*sockets, localPort)) {
      return false;
    }
  }
  sobjDict_.emplace(opId, std::move(socket));
  return true;
}

void EUExSocketMgr::createTCPSocket(const std::vector<std::string>& args) {
  const std::string& opId = arg(args, 0);
  const bool created = createSocket(opId, SocketType::Tcp, 0);
  // The page gets 1 for a full map as well as for an opId in use.
  jsSuccessWithName("zodSocketMgr.cbCreateTCPSocket", opIdValue(opId), kDataInt, created ? 0 : 1);
}

void EUExSocketMgr::createUDPSocket(const std::vector<std::string>& args) {
  const std::string& opId = arg(args, 0);
  const bool created = createSocket(opId, SocketType::Udp, intArgument(arg(args, 1)));
  jsSuccessWithName("zodSocketMgr.cbCreateUDPSocket", opIdValue(opId), kDataInt, created ? 0 : 1);
}

void EUExSocketMgr::setTimeOut(const std::vector<std::string>& args) {
  EUExSocket* socket = find(arg(args, 0));
  // The value is read when a connect starts, so it must be set before setInetAddressAndPort and
  // does not touch an attempt under way. Whole seconds count: 1500 gives 1 second, and so does
  // 500.
  if (socket != nullptr && socket->type() == SocketType::Tcp) {
    socket->setTimeOut(intArgument(arg(args, 1)));
  }
}

void EUExSocketMgr::setInetAddressAndPort(const std::vector<std::string>& args) {
  EUExSocket* socket = find(arg(args, 0));
  if (socket == nullptr) {
    ZDNSLog("setInetAddressAndPort: no socket %@", arg(args, 0));
    return;
  }
  socket->setPeer(socketsOf(meBrwView()), arg(args, 1), intArgument(arg(args, 2)));
}

void EUExSocketMgr::sendData(const std::vector<std::string>& args) {
  const std::string& opId = arg(args, 0);
  const int opIdNumber = opIdValue(opId);
  EUExSocket* socket = find(opId);
  if (socket == nullptr) {
    jsSuccessWithName("zodSocketMgr.cbSendData", opIdNumber, kDataInt, 1);
    return;
  }
  // For TCP the answer runs before send returns, and 0 does not mean delivered. A UDP answer may
  // come later, so the lambda keeps the number by value instead of a reference into args.
  socket->send(arg(args, 1), [this, opIdNumber](bool sent) {
    jsSuccessWithName("zodSocketMgr.cbSendData", opIdNumber, kDataInt, sent ? 0 : 1);
  });
}

void EUExSocketMgr::closeSocket(const std::vector<std::string>& args) {
  auto it = sobjDict_.find(arg(args, 0));
  if (it == sobjDict_.end()) {
    return;
  }
  // Forgotten first, so that the page's own onDisconnected handler may
  // already make a new socket under the same opId.
  std::unique_ptr<EUExSocket> socket = std::move(it->second);
  // The local pointer keeps the socket alive during close, whose disconnect report still reads its
  // opId.
  sobjDict_.erase(it);
  socket->close();
}

void EUExSocketMgr::clean() {
  // Destroying the sockets bypasses close, which is the step that would report a disconnect.
  sobjDict_.clear();
  warnedAboutLimit_ = false;
}

void EUExSocketMgr::socketConnected(const EUExSocket& socket) {
  jsSuccessWithName("zodSocketMgr.cbConnected", opIdValue(socket.opId()), kDataInt, 0);
}

void EUExSocketMgr::socketReceived(const EUExSocket& socket, const std::string& text) {
  // The bytes reach the page as the peer sent them. They are not
  // percent-decoded: a raw stream has no escaping, and decoding would turn
  // a peer's "%41" into "A" and make text with a stray "%" vanish.
  std::optional<std::string> escaped = BUtility::getTransferredString(text);
  // Without a value there is nothing to put between the quotes, so the whole event is dropped.
  if (!escaped) {
    return;
  }
  evaluateInView("if(zodSocketMgr.onData!=null){zodSocketMgr.onData(" +
                 std::to_string(opIdValue(socket.opId())) + ",'" + *escaped + "')}");
}

void EUExSocketMgr::socketDisconnected(const EUExSocket& socket) {
  evaluateInView("if(zodSocketMgr.onDisconnected!=null){zodSocketMgr.onDisconnected(" +
                 std::to_string(opIdValue(socket.opId())) + ")}");
}

}  // namespace corvane
