#pragma once

#include "platform/Clipboard.h"

namespace corvane::platform::gtk {

// The display's clipboard (GdkClipboard). Reading is asynchronous because
// another program may own the clipboard.
class GtkClipboard final : public Clipboard {
 public:
  void setText(const std::string& text) override;
  void readText(std::function<void(std::optional<std::string>)> done) override;
};

}  // namespace corvane::platform::gtk
