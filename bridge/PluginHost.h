#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/ExtractLimits.h"
#include "base/AppContainer.h"
#include "base/WidgetPlace.h"
#include "platform/MediaPipelines.h"
#include "platform/NativeWindow.h"

namespace corvane {

namespace platform {
class Platform;
}

// What a plugin may ask of the page view whose script created it: script in
// that page, the page's address and widget, its window, and the engine's
// services. The browser's page view implements it; plugins only borrow it.
class PluginHost {
 public:
  virtual ~PluginHost() = default;

  // --- The page ---------------------------------------------------------------
  // Evaluates a line without reading a result; lines run in the order sent.
  virtual void evaluateScript(const std::string& script) = 0;
  // The same for a line the engine made itself (a callback, an event): it
  // may share one evaluation with the lines around it, and still runs on its
  // own and in order with everything else sent to the page.
  virtual void evaluateEngineScript(const std::string& script) { evaluateScript(script); }
  // The address of the current page ("" before the first load).
  virtual std::string currentUrl() const = 0;
  // The widget the page belongs to, as path resolution needs it.
  virtual std::optional<WidgetPlace> widgetPlace() const = 0;
  // The app id of the page's widget; absent when the page has none.
  virtual std::optional<std::string> widgetAppId() const = 0;
  // When the user last pressed, touched or typed in this page, on the run
  // loop's clock; absent before the first input.
  virtual std::optional<std::int64_t> lastUserInputMs() const { return std::nullopt; }

  // --- Its window ---------------------------------------------------------------
  // The frame of the view's window; zero when it is in none.
  virtual platform::Rect windowFrame() const = 0;
  virtual platform::Rect viewFrame() const = 0;
  virtual void setViewHidden(bool hidden) = 0;
  // True when the view's window is the front-most of its container.
  virtual bool isInFrontWindow() const = 0;
  // Keeps the screen from rotating while `forbid` holds.
  virtual void forbidRotate(bool forbid) = 0;

  // --- The engine's services ------------------------------------------------------
  virtual platform::Platform& platform() const = 0;
  // The folders page script may reach.
  virtual const base::AppContainer& container() const = 0;
  // How far an archive the page unpacks may expand.
  virtual const ExtractLimits& archiveLimits() const = 0;
  // The most bytes of response text a request may bring into memory for
  // the page.
  virtual std::uint64_t httpTextLimit() const = 0;
  // The XMPP service domain chat addresses belong to; empty when unset.
  virtual std::string jabberDomain() const { return {}; }
  // The camera, microphone, sound output and photo folder of this run.
  virtual platform::MediaSettings mediaSettings() const { return {}; }

 protected:
  PluginHost() = default;
  PluginHost(const PluginHost&) = default;
  PluginHost& operator=(const PluginHost&) = default;
};

}  // namespace corvane
