#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One command from page script: which script object, which method, and the
// arguments in call order with their percent-escapes undone.
class EUExAction {
 public:
  EUExAction() { mArguments.reserve(8); }

  std::optional<std::string> mClassName;
  std::optional<std::string> mMethodName;
  std::vector<std::string> mArguments;

  bool operator==(const EUExAction&) const = default;
};

}  // namespace corvane
