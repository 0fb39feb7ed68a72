#pragma once

#include <string>

#include "platform/NativeWindow.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace corvane::platform::gtk {

// The engine's top-level GtkWindow, the size of the device's screen in
// points. Web views sit in a GtkFixed at their frames, in placing order
// (the last placed on top); what lies outside the screen is cut off. The
// GTK window itself is created on first use.
class GtkNativeWindow final : public NativeWindow {
 public:
  GtkNativeWindow(std::string title, int width, int height);
  ~GtkNativeWindow() override;
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  // Only views made by the GTK platform can be placed; others are ignored.
  // Placing a view that is already in the window moves it to the new frame
  // and on top, without reloading it.
  void addWebView(WebView& view, const Rect& frame) override;
  void removeWebView(WebView& view) override;
  void setFrame(WebView& view, const Rect& frame) override;
  void setHidden(WebView& view, bool hidden) override;
  Rect bounds() const override;
  void present() override;
  // Renders the window's content with its own renderer. Fails before the
  // window has been shown.
  bool saveScreenshot(const std::string& pngPath) override;

  GtkWindow* gtkWindow();
  // The container the views are placed in; later view levels nest here.
  GtkWidget* container();

 private:
  struct Signals;
  void ensureWindow();
  // The view's widget when it is placed in this window, else null.
  GtkWidget* placedWidget(WebView& view);

  std::string title_;
  int width_;
  int height_;
  GObjectPtr<GtkWindow> window_;
  GtkWidget* fixed_ = nullptr;  // owned by the window
};

}  // namespace corvane::platform::gtk
