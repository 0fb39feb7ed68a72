#include "bridge/CBrowserWindow.h"

#include "base/BUtility.h"
#include "base/Translation.h"
#include "base/UrlParts.h"
#include "bridge/BridgeView.h"
#include "bridge/EUExManager.h"
#include "platform/Platform.h"
#include "platform/Reachability.h"

namespace corvane {

using platform::NavigationRequest;
using platform::NavigationType;
using platform::PolicyDecision;

namespace {

// A view opened with the option to send other hosts outside hands the
// system only web pages of another host: a page of its own widget and the
// engine's offline page (neither has a host) stay in the engine.
bool leavesForAnotherHost(const BridgeView& view, const base::UrlParts& target) {
  if (!view.opensOtherHostsOutside()) {
    return false;
  }
  if ((target.scheme != "http" && target.scheme != "https") || !target.host ||
      target.host->empty()) {
    return false;
  }
  const std::string current = view.currentUrl();
  if (current.empty()) {
    return false;
  }
  const auto currentHost = base::parseUrl(current).host;
  return !currentHost || *currentHost != *target.host;
}

}  // namespace

CBrowserWindow::CBrowserWindow(platform::Platform& platform) : platform_(platform) {}

PolicyDecision CBrowserWindow::shouldStartLoad(BridgeView* view, const NavigationRequest& request) {
  if (view == nullptr) {
    return PolicyDecision::Allow;
  }
  // Commands: only navigations started by page script count. A command
  // URL reached any other way (a tapped link, a form) is not a command and
  // loads like any address (the web engine refuses the unknown scheme).
  if (request.type != NavigationType::Other || base::parseUrl(request.url).scheme != "zod") {
    return PolicyDecision::Allow;
  }
  // Any frame of the page may have set it; it runs only when every frame
  // of the page, and the page itself, may use the bridge.
  bool allowed =
      view->bridgeRightOf(platform::FrameIdentity{
          true, view->currentUrl(), originOfUrl(view->currentUrl())}) != BridgeRight::Refused;
  for (const platform::FrameIdentity& frame : view->framesPresent()) {
    allowed = allowed && view->bridgeRightOf(frame) != BridgeRight::Refused;
  }
  if (allowed) {
    view->meZOdManager().doAction(BUtility::convertToAction(request.url));
  } else {
    view->meZOdManager().warnPageOnce("hand-written", kHandWrittenCommandWarning);
  }
  return PolicyDecision::Cancel;
}

PolicyDecision CBrowserWindow::shouldStartMainDocument(BridgeView* view, const std::string& url) {
  if (view == nullptr) {
    return PolicyDecision::Allow;
  }
  const base::UrlParts target = base::parseUrl(url);
  if (leavesForAnotherHost(*view, target)) {
    platform_.openExternalUri(url);
    return PolicyDecision::Cancel;
  }

  // Only a window's main view goes further.
  if (!view->isWindowMainView()) {
    return PolicyDecision::Allow;
  }

  view->evaluateScript(kClearCommandQueue);

  if (target.scheme == "http" && !platform_.reachability().isConnected()) {
    view->loadUrl(BUtility::stringToUrl(BUtility::getResPath(tr("error/error.html"))));
    return PolicyDecision::Cancel;
  }

  if (protectedHistoryRule) {
    return protectedHistoryRule(*view, NavigationRequest{url, NavigationType::Other});
  }
  return PolicyDecision::Allow;
}

void CBrowserWindow::receiveCommand(BridgeView* view, const std::string& command,
                                    const platform::FrameIdentity& frame) {
  if (view == nullptr) {
    return;
  }
  if (view->bridgeRightOf(frame) == BridgeRight::Refused) {
    view->meZOdManager().warnPageOnce(
        "origin " + frame.origin,
        refusedOriginWarning(frame.origin == "null" ? frame.url : frame.origin, "commands are"));
    return;
  }
  view->meZOdManager().receiveCommand(command);
}

}  // namespace corvane
