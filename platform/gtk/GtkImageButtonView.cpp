#include "platform/gtk/GtkImageButtonView.h"

#include <gtk/gtk.h>

#include <cmath>

namespace corvane::platform::gtk {

struct GtkImageButtonView::Signals {
  static void begin(GtkGestureDrag*, double, double, gpointer data) {
    static_cast<GtkImageButtonView*>(data)->begin();
  }
  static void update(GtkGestureDrag*, double offsetX, double offsetY, gpointer data) {
    static_cast<GtkImageButtonView*>(data)->moveTo(offsetX, offsetY);
  }
  static void end(GtkGestureDrag*, double offsetX, double offsetY, gpointer data) {
    static_cast<GtkImageButtonView*>(data)->end(offsetX, offsetY);
  }
};

GtkImageButtonView::GtkImageButtonView(GtkWidget* picture, std::function<void()> onTap,
                                       std::function<void(double dx, double dy)> onDrag)
    : GtkNativeView(picture),
      gesture_(GTK_GESTURE_DRAG(gtk_gesture_drag_new())),
      onTap_(std::move(onTap)),
      onDrag_(std::move(onDrag)) {
  // A GtkButton would claim the press for its own click and cancel the
  // drag, so the picture takes the gesture itself.
  g_signal_connect(gesture_, "drag-begin", G_CALLBACK(Signals::begin), this);
  g_signal_connect(gesture_, "drag-update", G_CALLBACK(Signals::update), this);
  g_signal_connect(gesture_, "drag-end", G_CALLBACK(Signals::end), this);
  gtk_widget_add_controller(content(), GTK_EVENT_CONTROLLER(gesture_));
  gtk_widget_set_cursor_from_name(content(), "pointer");
}

GtkImageButtonView::~GtkImageButtonView() {
  g_signal_handlers_disconnect_by_data(gesture_, this);
}

void GtkImageButtonView::begin() {
  dragging_ = false;
  lastX_ = 0;
  lastY_ = 0;
}

bool GtkImageButtonView::pastThreshold(double offsetX, double offsetY) const {
  return gtk_drag_check_threshold(content(), 0, 0, static_cast<int>(std::lround(offsetX)),
                                  static_cast<int>(std::lround(offsetY)));
}

void GtkImageButtonView::moveTo(double offsetX, double offsetY) {
  if (!dragging_ && !pastThreshold(offsetX, offsetY)) {
    return;
  }
  dragging_ = true;
  const double dx = offsetX - lastX_;
  const double dy = offsetY - lastY_;
  lastX_ = offsetX;
  lastY_ = offsetY;
  if ((dx == 0 && dy == 0) || !onDrag_) {
    return;
  }
  // The hook may destroy this button: it runs on copies, with the widget
  // kept alive until GTK is done with the event.
  auto keep = GObjectPtr<GtkWidget>::retain(content());
  auto hook = onDrag_;
  hook(dx, dy);
}

void GtkImageButtonView::end(double offsetX, double offsetY) {
  if (dragging_ || pastThreshold(offsetX, offsetY)) {
    moveTo(offsetX, offsetY);
    return;
  }
  if (!onTap_) {
    return;
  }
  auto keep = GObjectPtr<GtkWidget>::retain(content());
  auto hook = onTap_;
  hook();
}

}  // namespace corvane::platform::gtk
