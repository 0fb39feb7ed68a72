/*
 * Sends a page's log text as UDP datagrams to the server named in the page's widget. All plugin
 * objects share one static socket, opened by the first line that needs it and closed when any of
 * them is destroyed.
 */
#include "plugins/control/EUExLog.h"

#include <memory>

#include "bridge/PluginHost.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"
#include "platform/Platform.h"

namespace corvane {
namespace {

std::unique_ptr<platform::UdpSocket>& logSocket() {
  static std::unique_ptr<platform::UdpSocket> socket;
  return socket;
}

}  // namespace

EUExLog::~EUExLog() {
  logSocket().reset();
}

const EUExLog::MethodTable& EUExLog::methodTable() {
  static const MethodTable table{
      {"sendLog", &EUExLog::sendLog},
  };
  return table;
}

std::optional<std::string> EUExLog::logServer() const {
  auto* view = dynamic_cast<VAzazuzoView*>(meBrwView());
  if (view == nullptr) {
    return std::nullopt;
  }
  // The controller decides which widget the view belongs to; the view's own pointer serves only
  // when there is no controller.
  WidgetPtr widget =
      view->meBrwCtrler != nullptr ? view->meBrwCtrler->widgetOfView(*view) : view->mwWgt;
  if (!widget || !widget->logServerIp || widget->logServerIp->empty()) {
    return std::nullopt;
  }
  return widget->logServerIp;
}

void EUExLog::sendLog(const std::vector<std::string>& args) {
  const auto server = logServer();
  if (!server || meBrwView() == nullptr) {
    return;
  }
  platform::Sockets* sockets = meBrwView()->platform().sockets();
  if (sockets == nullptr) {
    return;
  }
  auto& socket = logSocket();
  if (!socket) {
    // Port 0 lets the system choose the local port, as only the destination matters here.
    socket = sockets->openUdp(0, platform::BindFailure::Ignore, nullptr);
    // The shared pointer stays empty after a failure, so the next line tries to open a socket
    // again.
    if (!socket) {
      warnAuthor("corvane: zodLog.sendLog: no UDP socket could be opened");
      return;
    }
  }
  // Sent and forgotten: no reply is awaited.
  socket->sendTo(*server, kLogPort, arg(args, 0), [](bool) {});
}

}  // namespace corvane
