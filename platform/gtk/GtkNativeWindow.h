#pragma once

#include <functional>
#include <string>

#include "platform/NativeWindow.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkRootView.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace corvane::platform::gtk {

// The engine's top-level GtkWindow, the size of the device's screen in
// points. Its content is the root of the view tree: views sit in a GtkFixed
// at their frames, in child order (the last on top); what lies outside the
// screen is cut off. The GTK window itself is created on first use.
class GtkNativeWindow final : public NativeWindow {
 public:
  GtkNativeWindow(std::string title, int width, int height);
  ~GtkNativeWindow() override;
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  // Only views made by the GTK platform can be placed; others are ignored.
  // Placing a view that is already in the window moves it to the new frame
  // and on top, without reloading it. These act on the web view's node of
  // the view tree, wherever it is.
  void addWebView(WebView& view, const Rect& frame) override;
  void removeWebView(WebView& view) override;
  void setFrame(WebView& view, const Rect& frame) override;
  void setHidden(WebView& view, bool hidden) override;
  Rect bounds() const override;
  void present() override;
  // Renders the window's content with its own renderer. Fails before the
  // window has been shown.
  bool saveScreenshot(const std::string& pngPath) override;
  // Moves the content sideways and back for a quarter of a second, on the
  // window's frame clock; nothing while the window is not on the screen.
  void shake() override;
  // Shakes begun so far, and whether one is moving the content now.
  int shakesStarted() const { return shakesStarted_; }
  bool isShaking() const { return shakeTick_ != 0; }

  GtkWindow* gtkWindow();
  // The container the root's children are placed in.
  GtkWidget* container();
  GtkNativeView& rootView() { return root_; }

  // Calls `done` once the window's frame clock has begun `frames` more
  // frames; at once when the window is not on the screen, whose clock does
  // not run.
  void afterFrames(int frames, std::function<void()> done);

  // Changes the screen size, as when the device is turned.
  void setSize(int width, int height);

  enum class Turn { Clockwise, CounterClockwise };
  // Called when the user asks to turn the device (Ctrl+Right, Ctrl+Left).
  std::function<void(Turn)> onTurnRequested;

 private:
  struct Signals;
  void ensureWindow();
  void addTurnShortcuts();
  // The web view's node of the view tree; null for views of other platforms.
  GtkNativeView* nodeOf(WebView& view);
  void stopShaking();

  std::string title_;
  int width_;
  int height_;
  GObjectPtr<GtkWindow> window_;
  GtkWidget* clip_ = nullptr;   // owned by the window
  GtkWidget* fixed_ = nullptr;  // owned by the window
  GtkRootView root_;
  unsigned shakeTick_ = 0;  // tick callback id while shaking
  long long shakeStartUs_ = 0;
  int shakesStarted_ = 0;
};

}  // namespace corvane::platform::gtk
