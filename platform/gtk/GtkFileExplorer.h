#pragma once

#include <functional>
#include <memory>

#include "platform/FileExplorerUi.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The file browser as a screen of its own, slid up over everything in the
// engine's window and taking all input while it is there: a black
// navigation bar with "返回" on the left and "取消" on the right, a grey
// strip naming the folder, and 60-point rows below it. The widgets carry
// names ("explorer-up", "explorer-cancel", "explorer-header",
// "explorer-list") so that styling and automation can find them.
//
// The user's actions reach the engine from the main loop, after the signal
// that reported them has returned: the engine answers a tap by replacing or
// closing the listing, which must not happen under the tapped row's feet.
class GtkFileExplorer final : public FileExplorerUi {
 public:
  // `statusBarHeight` is the room left above the navigation bar for the
  // (emulated) status bar; 0 when it is hidden.
  GtkFileExplorer(GtkNativeWindow& window, int statusBarHeight);
  ~GtkFileExplorer() override;
  GtkFileExplorer(const GtkFileExplorer&) = delete;
  GtkFileExplorer& operator=(const GtkFileExplorer&) = delete;

  void show(const Listing& listing, std::function<void(size_t index)> onOpen,
            std::function<void()> onUp, std::function<void()> onCancel) override;
  void close() override;

  // True from show() until close() has finished sliding the screen away.
  bool isOnScreen() const;
  // The screen's top widget; null before the first show().
  GtkWidget* widget() const { return root_.get(); }

 private:
  struct Signals;
  void build();
  void fill(const Listing& listing);
  void detach();
  // Runs `action` from the main loop, unless this browser is gone by then.
  void post(std::function<void()> action);

  GtkNativeWindow& window_;
  int statusBarHeight_;
  GObjectPtr<GtkWidget> root_;  // the revealer that slides the screen in and out
  GtkWidget* page_ = nullptr;   // the revealer's child
  GtkWidget* upButton_ = nullptr;
  GtkWidget* headerLabel_ = nullptr;
  GtkWidget* list_ = nullptr;
  bool closing_ = false;
  std::function<void(size_t)> onOpen_;
  std::function<void()> onUp_;
  std::function<void()> onCancel_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane::platform::gtk
