#pragma once

#include <string>

namespace corvane::platform {

class WebView;

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// The engine's one top-level window and the views placed in it.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // Places a web view in the window at `frame` (points), above the views
  // already there. A view placed again only moves.
  virtual void addWebView(WebView& view, const Rect& frame) = 0;
  virtual void removeWebView(WebView& view) = 0;
  virtual void setFrame(WebView& view, const Rect& frame) = 0;
  virtual void setHidden(WebView& view, bool hidden) = 0;
  // The window's content size in points.
  virtual Rect bounds() const = 0;
  virtual void present() = 0;
  // Writes a PNG of what the window shows now; false on failure.
  virtual bool saveScreenshot(const std::string& pngPath) = 0;
  // Shakes the window's content briefly, as the phone vibrates: the
  // desktop's stand-in for one pulse of the vibration motor.
  virtual void shake() {}
};

}  // namespace corvane::platform
