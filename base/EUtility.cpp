#include "base/EUtility.h"

#include "base/BUtility.h"

namespace corvane {

std::optional<std::string> EUtility::makeUrl(const std::optional<std::string>& base,
                                             const std::optional<std::string>& relative) {
  return BUtility::makeUrl(base, relative);
}

std::string EUtility::stringToUrl(const std::string& text) {
  return BUtility::stringToUrl(text);
}

bool EUtility::isValidateOrientation(int orientation) {
  return BUtility::isValidateOrientation(orientation);
}

bool EUtility::isIpad(const platform::DeviceProfile& device) {
  return BUtility::isIpad(device);
}

std::string EUtility::getResPath(const std::string& name) {
  return BUtility::getResPath(name);
}

std::optional<std::string> EUtility::transferredString(std::string_view bytes) {
  return BUtility::getTransferredString(bytes);
}

std::string EUtility::documentPath(const std::string& name) {
  return BUtility::getDocumentsPath(name);
}

int EUtility::screenWidth(const platform::DeviceProfile& device) {
  return BUtility::getScreenWidth(device);
}

int EUtility::screenHeight(const platform::DeviceProfile& device) {
  return BUtility::getScreenHeight(device);
}

}  // namespace corvane
