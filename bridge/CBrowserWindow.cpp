#include "bridge/CBrowserWindow.h"

#include "base/BUtility.h"
#include "base/UrlParts.h"
#include "bridge/BridgeView.h"
#include "bridge/EUExManager.h"
#include "platform/Platform.h"
#include "platform/Reachability.h"

namespace corvane {

using platform::NavigationRequest;
using platform::NavigationType;
using platform::PolicyDecision;

CBrowserWindow::CBrowserWindow(platform::Platform& platform) : platform_(platform) {}

PolicyDecision CBrowserWindow::shouldStartLoad(BridgeView* view, const NavigationRequest& request) {
  if (view == nullptr) {
    return PolicyDecision::Allow;
  }
  const base::UrlParts target = base::parseUrl(request.url);

  // Commands: only navigations started by page script count.
  if (request.type == NavigationType::Other && target.scheme == "zod") {
    EUExAction action = BUtility::convertToAction(request.url);
    view->evaluateScript("zod.queue.commands.shift();");
    view->meZOdManager().doAction(action);
    return PolicyDecision::Cancel;
  }

  // Other hosts leave the application when the view asks for it.
  if (view->opensOtherHostsOutside()) {
    const std::string current = view->currentUrl();
    if (!current.empty()) {
      const auto currentHost = base::parseUrl(current).host;
      if (!target.host || !currentHost || *target.host != *currentHost) {
        platform_.openExternalUri(request.url);
        return PolicyDecision::Cancel;
      }
    }
  }

  // Only main-document loads of a window's main view go further.
  if (request.url != request.mainDocumentUrl || !view->isWindowMainView()) {
    return PolicyDecision::Allow;
  }

  view->evaluateScript("zod.queue.commands = [];");

  if (target.scheme == "http" && !platform_.reachability().isConnected()) {
    view->loadUrl(BUtility::stringToUrl(BUtility::getResPath("error/error.html")));
    return PolicyDecision::Cancel;
  }

  if (protectedHistoryRule) {
    return protectedHistoryRule(*view, request);
  }
  return PolicyDecision::Allow;
}

}  // namespace corvane
