#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane::platform {

// The system's text clipboard.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const std::string& text) = 0;
  // Reads the clipboard text; the answer may arrive later, on the main
  // context. Absent when the clipboard holds no text.
  virtual void readText(std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace corvane::platform
