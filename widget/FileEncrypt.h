#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Reads a widget's page files, which the widget may ship in its protected
// form; plain files pass through unchanged, so a widget may mix both.
class FileEncrypt {
 public:
  // True when `bytes` end with the protected form's trailer.
  bool isEncrypted(std::string_view bytes) const;
  // The text of the file at `url` (a file URL or a path), decoded when
  // protected, followed by `extra` when given. Absent when the file cannot
  // be read or is not UTF-8 text.
  std::optional<std::string> decryptWithPath(const std::string& url,
                                             const std::optional<std::string>& extra) const;
};

}  // namespace corvane
