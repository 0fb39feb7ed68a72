#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/GtkNativeView.h"

typedef struct _GtkGestureDrag GtkGestureDrag;

namespace corvane::platform::gtk {

// A picture that answers touches: a press released without moving past the
// drag threshold is a tap; once past it, every movement is reported as a
// drag and the release is no tap.
class GtkImageButtonView final : public GtkNativeView {
 public:
  GtkImageButtonView(GtkWidget* picture, std::function<void()> onTap,
                     std::function<void(double dx, double dy)> onDrag);
  ~GtkImageButtonView() override;

 private:
  struct Signals;
  friend struct Signals;
  struct Point {
    double x;
    double y;
  };

  // Where the picture's top-left corner lies in the window now.
  Point originInWindow() const;
  bool pastThreshold(double offsetX, double offsetY) const;
  void begin();
  void moveTo(double offsetX, double offsetY);
  void end(double offsetX, double offsetY);

  GtkGestureDrag* gesture_;  // owned by the picture
  std::function<void()> onTap_;
  std::function<void(double, double)> onDrag_;
  bool dragging_ = false;
  // The pointer's last place in the window while a press lasts.
  double lastX_ = 0;
  double lastY_ = 0;
};

}  // namespace corvane::platform::gtk
