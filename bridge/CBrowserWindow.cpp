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
// system only web pages of another host: a page of its own widget, the
// engine's offline page (neither has a host) and the frames inside the page
// stay in the engine.
bool leavesForAnotherHost(const BridgeView& view, const NavigationRequest& request,
                          const base::UrlParts& target) {
  if (!view.opensOtherHostsOutside() || request.url != request.mainDocumentUrl) {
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
  const base::UrlParts target = base::parseUrl(request.url);

  // Commands: only navigations started by page script count. The command
  // the navigation carries is dispatched at once, the ones the page queued
  // behind it when the page hands them over.
  if (request.type == NavigationType::Other && target.scheme == "zod") {
    view->meZOdManager().receiveCommandNavigation(request.url);
    return PolicyDecision::Cancel;
  }

  if (leavesForAnotherHost(*view, request, target)) {
    platform_.openExternalUri(request.url);
    return PolicyDecision::Cancel;
  }

  // Only main-document loads of a window's main view go further.
  if (request.url != request.mainDocumentUrl || !view->isWindowMainView()) {
    return PolicyDecision::Allow;
  }

  view->evaluateScript("zod.queue.commands = [];");

  if (target.scheme == "http" && !platform_.reachability().isConnected()) {
    view->loadUrl(BUtility::stringToUrl(BUtility::getResPath(tr("error/error.html"))));
    return PolicyDecision::Cancel;
  }

  if (protectedHistoryRule) {
    return protectedHistoryRule(*view, request);
  }
  return PolicyDecision::Allow;
}

}  // namespace corvane
