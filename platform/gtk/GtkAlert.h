#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/AlertUi.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The engine's alert in GTK: a dimmed backdrop over the whole window, which
// keeps the pointer away from the page, and a white box in its middle with
// the title, the message and a row of equally wide buttons along the bottom.
// The box has a fixed size, as the phone's alerts have, so its buttons sit
// at known places.
class GtkAlert final : public AlertUi {
 public:
  static constexpr int kWidth = 270;
  static constexpr int kHeight = 150;
  static constexpr int kButtonHeight = 44;

  explicit GtkAlert(GtkNativeWindow& window) : window_(window) {}
  ~GtkAlert() override;
  GtkAlert(const GtkAlert&) = delete;
  GtkAlert& operator=(const GtkAlert&) = delete;

  void show(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons,
            std::function<void(size_t index)> onChoice) override;

 private:
  struct Signals;

  void dismiss();
  void choose(size_t index);

  GtkNativeWindow& window_;
  GObjectPtr<GtkWidget> backdrop_;
  std::function<void(size_t)> onChoice_;
};

}  // namespace corvane::platform::gtk
