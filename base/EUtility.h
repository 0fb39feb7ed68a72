#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

namespace platform {
struct DeviceProfile;
}

// The narrow set of utilities plugins use, forwarding to BUtility. The
// operations on a plugin's page view are those of its PluginHost.
class EUtility {
 public:
  EUtility() = delete;

  static std::optional<std::string> makeUrl(const std::optional<std::string>& base,
                                            const std::optional<std::string>& relative);
  static std::string stringToUrl(const std::string& text);
  static bool isValidateOrientation(int orientation);
  static bool isIpad(const platform::DeviceProfile& device);
  static std::string getResPath(const std::string& name);
  static std::optional<std::string> transferredString(std::string_view bytes);
  static std::string documentPath(const std::string& name);
  static int screenWidth(const platform::DeviceProfile& device);
  static int screenHeight(const platform::DeviceProfile& device);
};

}  // namespace corvane
