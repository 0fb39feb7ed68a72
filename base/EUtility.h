#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The narrow set of utilities plugins use, forwarding to BUtility. The
// operations on a plugin's page view are those of its PluginHost.
class EUtility {
 public:
  EUtility() = delete;

  static std::optional<std::string> makeUrl(const std::optional<std::string>& base,
                                            const std::optional<std::string>& relative);
  static std::string stringToUrl(const std::string& text);
  static bool isValidateOrientation(int orientation);
  static bool isIpad(bool tabletIdiom, int screenWidth, const std::string& model);
  static std::string getResPath(const std::string& name);
  static std::optional<std::string> transferredString(std::string_view bytes);
  static std::string documentPath(const std::string& name);
  static int screenWidth(int screenWidth);
  static int screenHeight(int screenHeight, int statusBarHeight);
};

}  // namespace corvane
