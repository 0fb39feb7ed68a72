#pragma once

#include <functional>

#include "platform/WebView.h"

namespace corvane {

namespace platform {
class Platform;
}
class BridgeView;

// The navigation decisions of every page view and the door of its commands:
// commands reach the plugins only from frames whose origin the widget
// admits, and the engine's navigation rules are applied in a fixed order.
class CBrowserWindow {
 public:
  // A command URL written by page script in a page that shows a frame of
  // an origin without the bridge is refused: the web engine does not say
  // which frame navigated, and it may have been that one.
  static constexpr const char* kHandWrittenCommandWarning =
      "corvane: a zod: address set by page script was refused because the page shows a frame "
      "of another origin, which may have set it; call the script objects (zodWindow.open(...)) "
      "instead";

 public:
  explicit CBrowserWindow(platform::Platform& platform);

  // Any navigation of any frame: a command URL written by page script is
  // dispatched (or refused) and cancelled; everything else is allowed.
  platform::PolicyDecision shouldStartLoad(BridgeView* view,
                                           const platform::NavigationRequest& request);
  // The main document starts loading `url`: other hosts leave the
  // application, and a window's main view resets its queue, shows the
  // offline page and keeps protected history.
  platform::PolicyDecision shouldStartMainDocument(BridgeView* view, const std::string& url);
  // A command the bridge script of `frame` handed over. It runs, for the
  // view's page, only when the frame's origin may use the widget's bridge.
  void receiveCommand(BridgeView* view, const std::string& command,
                      const platform::FrameIdentity& frame);

  // The last rule: protected widgets keep their own history. Set once
  // windows exist; allows when unset.
  std::function<platform::PolicyDecision(BridgeView&, const platform::NavigationRequest&)>
      protectedHistoryRule;

 private:
  platform::Platform& platform_;
};

}  // namespace corvane
