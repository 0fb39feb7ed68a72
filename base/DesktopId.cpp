#include "base/DesktopId.h"

#include <regex>

namespace corvane::base {

namespace {

// GLib accepts ids of up to 255 characters; a run with a home of its own
// adds an element, which must still fit.
constexpr std::size_t kMostAppIdCharacters = 200;

bool isReverseDnsId(const std::string& id) {
  static const std::regex form("[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+");
  return id.size() <= kMostAppIdCharacters && std::regex_match(id, form);
}

bool isAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string desktopIdForAppId(const std::string& appId) {
  if (isReverseDnsId(appId)) {
    return appId;
  }
  std::string id = "org.corvane.widget.w";
  for (const char c : appId.substr(0, kMostAppIdCharacters)) {
    id += isAsciiLetterOrDigit(c) ? c : '_';
  }
  return id;
}

}  // namespace corvane::base
