#pragma once

#include "platform/NativeView.h"

namespace corvane::platform::gtk {

class GtkNativeWindow;

// Makes the GTK nodes of the window's view tree.
class GtkViewFactory final : public ViewFactory {
 public:
  explicit GtkViewFactory(GtkNativeWindow& window) : window_(window) {}

  NativeView& rootView() override;
  std::unique_ptr<NativeView> createContainer() override;
  std::unique_ptr<NativeView> createImageView(const std::string& imagePath) override;
  std::unique_ptr<NativeView> createLabel(const std::string& text,
                                          const LabelStyle& style) override;
  std::unique_ptr<NativeView> createImageButton(
      const std::string& imagePath, std::function<void()> onTap,
      std::function<void(double dx, double dy)> onDrag) override;
  // Only web views of the GTK platform have a node; for any other view this
  // answers one shared empty container, which shows nothing.
  NativeView& viewOf(WebView& webView) override;
  std::unique_ptr<NativeView> createBox(const BoxStyle& style) override;
  std::unique_ptr<NativeView> createActivityIndicator(ActivityStyle style) override;

 private:
  GtkNativeWindow& window_;
  std::unique_ptr<NativeView> stranger_;
};

}  // namespace corvane::platform::gtk
