#pragma once

#include <memory>

#include "browser/BToastView.h"
#include "platform/AlertUi.h"
#include "platform/MainLoop.h"

namespace corvane {

// An alert or action sheet a page put on the screen.
struct ShownAlert {
  platform::AlertUi* alerts = nullptr;
  platform::AlertId id = 0;

  // Takes it away without an answer, when it is still up.
  void dismiss() {
    if (alerts != nullptr && id != 0) {
      alerts->dismiss(id);
    }
    *this = {};
  }
};

// What the message methods of zodWindow keep between calls: the dialog, the
// action sheet and the toast this page has on screen.
class WindowMessages {
 public:
  WindowMessages() = default;
  // The answers of dialogs still on screen would reach a plugin that is gone.
  ~WindowMessages() {
    dialog.dismiss();
    sheet.dismiss();
  }
  WindowMessages(const WindowMessages&) = delete;
  WindowMessages& operator=(const WindowMessages&) = delete;

  // The alert, confirmation or prompt of the page.
  ShownAlert dialog;
  ShownAlert sheet;
  std::unique_ptr<BToastView> toast;
  // Declared after the toast, so it stops before the toast goes.
  platform::TimerHandle toastTimer;
  // Lays the toast out again when the screen is resized or turned, while
  // it shows.
  std::shared_ptr<void> toastLayout;
};

}  // namespace corvane
