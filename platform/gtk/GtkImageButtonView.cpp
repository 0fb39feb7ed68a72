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

// The gesture's offsets are measured in the picture's own coordinates, and
// those move with the button whenever a drag step moves it: the next offset
// would then leave out the distance already travelled and the button would
// lag behind the pointer. The pointer's place in the window, the picture's
// origin in the window plus the offset, does not move with the button.
GtkImageButtonView::Point GtkImageButtonView::originInWindow() const {
  GtkWidget* picture = content();
  GtkRoot* root = gtk_widget_get_root(picture);
  double x = 0;
  double y = 0;
  if (root == nullptr ||
      !gtk_widget_translate_coordinates(picture, GTK_WIDGET(root), 0, 0, &x, &y)) {
    return {0, 0};
  }
  return {x, y};
}

void GtkImageButtonView::begin() {
  dragging_ = false;
  const Point origin = originInWindow();
  lastX_ = origin.x;
  lastY_ = origin.y;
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
  const Point origin = originInWindow();
  const double pointerX = origin.x + offsetX;
  const double pointerY = origin.y + offsetY;
  const double dx = pointerX - lastX_;
  const double dy = pointerY - lastY_;
  lastX_ = pointerX;
  lastY_ = pointerY;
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
