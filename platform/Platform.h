#pragma once

#include <memory>
#include <string>

#include "platform/Clipboard.h"
#include "platform/DeviceProfile.h"
#include "platform/FileExplorerUi.h"
#include "platform/MainLoop.h"
#include "platform/NativeWindow.h"
#include "platform/Reachability.h"
#include "platform/SettingsStore.h"
#include "platform/WebView.h"

namespace corvane::platform {

// Everything the engine needs from the system it runs on. The engine core
// only ever sees this interface; the GTK/WebKit implementation and the
// deterministic test implementation stand behind it.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual MainLoop& mainLoop() = 0;
  virtual SettingsStore& settings() = 0;
  virtual Reachability& reachability() = 0;
  virtual const DeviceProfile& deviceProfile() const = 0;
  virtual std::unique_ptr<WebView> createWebView() = 0;
  // The engine's top-level window.
  virtual NativeWindow& window() = 0;
  // Hands an address to the system's own handler (browser, mail, phone).
  virtual void openExternalUri(const std::string& uri) = 0;

  // Optional services: null where the platform has none; plugins then
  // answer that the device does not support the call.
  virtual Clipboard* clipboard() { return nullptr; }
  virtual FileExplorerUi* fileExplorer() { return nullptr; }
};

}  // namespace corvane::platform
