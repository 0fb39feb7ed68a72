#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The narrow set of utilities plugins use, forwarding to BUtility.
class EUtility {
 public:
  EUtility() = delete;

  static std::optional<std::string> makeUrl(const std::optional<std::string>& base,
                                            const std::optional<std::string>& relative);
  static std::string stringToUrl(const std::string& text);
  static bool isValidateOrientation(int orientation);
  static bool isIpad();
  static std::string getResPath(const std::string& name);
  static std::optional<std::string> transferredString(std::string_view bytes);
  static std::string documentPath(const std::string& name);
  static int screenWidth();
  static int screenHeight();
};

}  // namespace corvane
