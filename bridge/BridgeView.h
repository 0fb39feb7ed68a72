#pragma once

#include <string>

#include "bridge/BridgeAccess.h"
#include "bridge/PluginHost.h"
#include "platform/WebView.h"

namespace corvane {

class EUExManager;

// Drops the commands a page has queued and the engine has not taken yet.
// A page without the bridge (an empty page, a page that failed to load) has
// no queue, and clearing it must not raise an error in that page.
inline constexpr const char* kClearCommandQueue =
    "if (window.zod && zod.queue) zod.queue.commands = [];";

// A page view as its navigation decision sees it: a plugin host with the
// plugins of its page and the traits the navigation rules ask about.
class BridgeView : public PluginHost {
 public:
  virtual EUExManager& meZOdManager() = 0;
  // Set for views opened with the option to send other hosts' pages to the
  // system.
  virtual bool opensOtherHostsOutside() const = 0;
  // True for the main view of a window (not a strip, popover or ad).
  virtual bool isWindowMainView() const = 0;
  // Loads an address in place of the one being decided.
  virtual void loadUrl(const std::string& url) = 0;
  // What a frame of this view's page may do with the bridge of the view's
  // widget.
  virtual BridgeRight bridgeRightOf(const platform::FrameIdentity& frame) const = 0;
  // The frames the page shows now, the main frame included.
  virtual std::vector<platform::FrameIdentity> framesPresent() const = 0;
};

}  // namespace corvane
