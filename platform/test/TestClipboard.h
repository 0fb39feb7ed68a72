#pragma once

#include <optional>
#include <string>

#include "platform/Clipboard.h"

namespace corvane::platform::test {

// A clipboard that answers at once from memory.
class TestClipboard final : public Clipboard {
 public:
  void setText(const std::string& value) override { text = value; }
  void readText(std::function<void(std::optional<std::string>)> done) override { done(text); }

  std::optional<std::string> text;
};

}  // namespace corvane::platform::test
