#pragma once

#include <cstdint>
#include <memory>
#include <optional>

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

// Notes when the user last pressed a pointer button, touched or pressed a
// key in a widget (its children included), before the widget itself sees
// the event. Only real input from the display reaches it: nothing a page's
// script does makes such an event.
class UserInputWatch {
 public:
  // Watches `widget` (borrowed) for as long as this object lives.
  explicit UserInputWatch(GtkWidget* widget);
  ~UserInputWatch();
  UserInputWatch(const UserInputWatch&) = delete;
  UserInputWatch& operator=(const UserInputWatch&) = delete;

  // Milliseconds of GLib's monotonic clock, the run loop's clock.
  std::optional<std::int64_t> lastInputMs() const { return *lastInputMs_; }

 private:
  GtkWidget* widget_;
  void* controller_;  // a GtkEventController owned by the widget
  // Shared with the signal handler, which GLib may still hold briefly.
  std::shared_ptr<std::optional<std::int64_t>> lastInputMs_ =
      std::make_shared<std::optional<std::int64_t>>();
};

}  // namespace corvane::platform::gtk
