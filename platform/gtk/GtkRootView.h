#pragma once

#include <functional>

#include "platform/gtk/GtkNativeView.h"

namespace corvane::platform::gtk {

// The window's content as the root of the view tree. Its frame is the
// screen; the window places it, so its own frame, transform, opacity and
// hidden state are kept but not applied.
class GtkRootView final : public GtkNativeView {
 public:
  // `layer` gives the window's container, building the window if needed;
  // `bounds` the screen.
  GtkRootView(std::function<GtkWidget*()> layer, std::function<Rect()> bounds);

  Rect frame() const override { return bounds_(); }
  // The window built a new container: the children move into it.
  void layerReplaced() { replaceChildren(); }

 protected:
  GtkWidget* layer() const override { return layer_(); }

 private:
  std::function<GtkWidget*()> layer_;
  std::function<Rect()> bounds_;
};

}  // namespace corvane::platform::gtk
