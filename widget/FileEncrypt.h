#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "widget/PageCipher.h"

namespace corvane {

// Reads a widget's page files, which the widget may ship in its protected
// form; plain files pass through unchanged, so a widget may mix both.
class FileEncrypt {
 public:
  // The cipher of this build, set once at start-up from the bundle's
  // settings. Without one, protected files cannot be read.
  static void setPageCipher(std::optional<PageCipher> cipher);
  static const std::optional<PageCipher>& pageCipher();

  // True when `bytes` end with the protected form's trailer.
  bool isEncrypted(std::string_view bytes) const;
  // The text of the file at `url` (a file URL or a path), decoded when
  // protected, followed by `extra` when given. Absent when the file cannot
  // be read or is not UTF-8 text.
  std::optional<std::string> decryptWithPath(const std::string& url,
                                             const std::optional<std::string>& extra) const;
};

}  // namespace corvane
