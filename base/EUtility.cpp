/*
 * Passes each call straight to BUtility with its arguments unchanged and keeps no state, so
 * results and failure values are those of the BUtility method behind it. A change of behaviour
 * there reaches callers of both classes.
 */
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

bool EUtility::isIpad(bool tabletIdiom, int screenWidth, const std::string& model) {
  return BUtility::isIpad(tabletIdiom, screenWidth, model);
}

std::string EUtility::getResPath(const std::string& name) {
  return BUtility::getResPath(name);
}

// Empty input gives nullopt just as invalid UTF-8 does, so a caller that must tell the two apart
// has to check for emptiness first.
std::optional<std::string> EUtility::transferredString(std::string_view bytes) {
  return BUtility::getTransferredString(bytes);
}

std::string EUtility::documentPath(const std::string& name) {
  return BUtility::getDocumentsPath(name);
}

int EUtility::screenWidth(int screenWidth) {
  return BUtility::getScreenWidth(screenWidth);
}

int EUtility::screenHeight(int screenHeight, int statusBarHeight) {
  return BUtility::getScreenHeight(screenHeight, statusBarHeight);
}

}  // namespace corvane
