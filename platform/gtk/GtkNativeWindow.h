#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/NativeWindow.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkRootView.h"
#include "platform/gtk/Offstage.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GdkTexture GdkTexture;

namespace corvane::platform::gtk {

// How the application window looks and may be sized.
struct WindowOptions {
  std::string title = "Corvane";
  // A folder to add to the icon theme's search path and the name of an
  // icon in it (its file name without the extension); empty: no icon.
  std::string iconFolder;
  std::string iconName;
  int width = 320;
  int height = 480;
  int minWidth = 100;
  int minHeight = 100;
  bool resizable = true;
  bool fullscreen = false;
};

// The engine's top-level GtkWindow, whose content is the device's screen in
// points. Its content is the root of the view tree: views sit in a GtkFixed
// at their frames, in child order (the last on top); what lies outside the
// screen is cut off. The user may resize the window (unless the options
// forbid it); the screen follows. F11 toggles full screen. The GTK window
// itself is created on first use.
class GtkNativeWindow final : public NativeWindow {
 public:
  explicit GtkNativeWindow(WindowOptions options);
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
  // Whether the window's picture is one colour all over (or cannot be made):
  // what it shows before a web view has received its page's first frame.
  bool showsOneColour();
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

  // Asks for a new screen size, as when the device is turned. The bounds
  // take it at once; the user's resizes that were under way before are
  // passed over until the window has it.
  void setSize(int width, int height);

  // Full screen on or off (F11 toggles it).
  void setFullscreen(bool fullscreen);
  bool isFullscreen();

  enum class Turn { Clockwise, CounterClockwise };
  // Called when the user asks to turn the device (Ctrl+Right, Ctrl+Left).
  std::function<void(Turn)> onTurnRequested;
  // Called when the user asks to quit (Ctrl+Q).
  std::function<void()> onQuitRequested;
  // Called on the main loop after the content took a new size, with that
  // size; bounds() already gives it.
  std::function<void(int width, int height)> onResized;

 private:
  // The window's content drawn into a texture, or null while it is not shown.
  GObjectPtr<GdkTexture> renderContent();
  struct Signals;
  void ensureWindow();
  void addShortcuts();
  void applyIcon();
  // The content was allocated this size; reported once the allocation is
  // over, since the engine's answer changes the content again.
  void contentAllocated(int width, int height);
  void reportSize();
  // The web view's node of the view tree; null for views of other platforms.
  GtkNativeView* nodeOf(WebView& view);
  void stopShaking();

  WindowOptions options_;
  int width_;
  int height_;
  // The size asked for by setSize() until the window has taken it.
  std::optional<std::pair<int, int>> requested_;
  long long requestedAtUs_ = 0;
  int allocatedWidth_ = 0;
  int allocatedHeight_ = 0;
  unsigned reportIdle_ = 0;
  GObjectPtr<GtkWindow> window_;
  GtkWidget* clip_ = nullptr;   // owned by the window
  GtkWidget* fixed_ = nullptr;  // owned by the window
  GtkRootView root_;
  // Made with the first window and kept across windows built anew, with
  // the views waiting in it.
  std::unique_ptr<Offstage> offstage_;
  unsigned shakeTick_ = 0;  // tick callback id while shaking
  long long shakeStartUs_ = 0;
  int shakesStarted_ = 0;
};

}  // namespace corvane::platform::gtk
