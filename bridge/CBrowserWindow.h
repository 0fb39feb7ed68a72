#pragma once

#include <functional>

#include "platform/WebView.h"

namespace corvane {

namespace platform {
class Platform;
}
class BridgeView;

// The navigation decision of every page view: commands on the "zod" scheme
// are dispatched to plugins, and the engine's navigation rules are applied
// in a fixed order.
class CBrowserWindow {
 public:
  explicit CBrowserWindow(platform::Platform& platform);

  platform::PolicyDecision shouldStartLoad(BridgeView* view,
                                           const platform::NavigationRequest& request);

  // The last rule: protected widgets keep their own history. Set once
  // windows exist; allows when unset.
  std::function<platform::PolicyDecision(BridgeView&, const platform::NavigationRequest&)>
      protectedHistoryRule;

 private:
  platform::Platform& platform_;
};

}  // namespace corvane
