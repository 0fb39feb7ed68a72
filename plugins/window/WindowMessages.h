#pragma once

namespace corvane {

// What the message methods of zodWindow keep between calls: the dialog, the
// action sheet and the toast this page has on screen.
class WindowMessages {
 public:
  WindowMessages() = default;
  WindowMessages(const WindowMessages&) = delete;
  WindowMessages& operator=(const WindowMessages&) = delete;
};

}  // namespace corvane
