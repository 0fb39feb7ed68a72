/*
 * Turns a command URL into the action that names a script object, its method and its arguments.
 */
#include "base/BUtility.h"
#include "base/UrlParts.h"
#include "bridge/EUExAction.h"

namespace corvane {

EUExAction BUtility::convertToAction(const std::string& url) {
  EUExAction action;
  base::UrlParts parts = base::parseUrl(url);
  if (parts.host) {
    const std::string& host = *parts.host;
    size_t dot = host.find('.');
    // A host without a dot leaves both names absent, and EUExManager::dispatch drops such an
    // action.
    if (dot != std::string::npos) {
      size_t secondDot = host.find('.', dot + 1);
      action.mClassName = host.substr(0, dot);
      // For "a.b.c" the object is "a" and the method "b".
      action.mMethodName = host.substr(
          dot + 1, secondDot == std::string::npos ? std::string::npos : secondDot - dot - 1);
    }
  }
  if (parts.query) {
    std::string_view query = *parts.query;
    for (;;) {
      size_t amp = query.find('&');
      // Splitting comes before decoding, so an escaped "%26" stays inside its argument; "x&&y"
      // gives three arguments, the middle one empty.
      std::string_view piece = query.substr(0, amp);
      // A piece whose escapes do not decode as UTF-8 is passed on as written.
      auto decoded = unescapePercent(piece);
      action.mArguments.push_back(decoded ? std::move(*decoded) : std::string(piece));
      if (amp == std::string_view::npos) {
        break;
      }
      query.remove_prefix(amp + 1);
    }
  }
  return action;
}

}  // namespace corvane
