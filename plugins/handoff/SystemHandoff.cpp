/*
 * Passes addresses from a plugin to the system's handlers, with a consent step that a caller can
 * put in front and a helper that escapes the parts of an address. Both the hand-off and the
 * consent step may finish later through a callback, so each checks a weak pointer before running
 * the caller's function. Without a page view both return without running anything.
 */
#include "plugins/handoff/SystemHandoff.h"

#include <cctype>

#include "base/BUtility.h"
#include "base/Translation.h"
#include "bridge/EUExBase.h"
#include "bridge/PluginHost.h"
#include "platform/AlertUi.h"
#include "platform/MainLoop.h"
#include "platform/Platform.h"

namespace corvane::handoff {

std::string escapeUriPart(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Works byte by byte: "a b&c" becomes "a%20b%26c", and a two-byte UTF-8 letter becomes two
  // escapes. A "%" is escaped as well unless `keep` lists it.
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' ||
        keep.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

void handOver(EUExBase& plugin, const std::string& uri, const std::weak_ptr<int>& alive,
              std::function<void()> onFailure) {
  PluginHost* view = plugin.meBrwView();
  if (view == nullptr) {
    return;
  }
  view->platform().openExternalUri(
      uri, [uri, alive, onFailure = std::move(onFailure)](std::optional<std::string> failure) {
        if (!failure) {
          return;
        }
        BUtility::writeLog("no application took " + uri + ": " + *failure);
        if (onFailure && !alive.expired()) {
          onFailure();
        }
      });
}

void afterUserConsent(EUExBase& plugin, const std::string& message, const std::weak_ptr<int>& alive,
                      std::function<void()> proceed) {
  PluginHost* view = plugin.meBrwView();
  if (view == nullptr) {
    return;
  }
  platform::Platform& platform = view->platform();
  const std::optional<std::int64_t> input = view->lastUserInputMs();
  const std::int64_t now = platform.mainLoop().nowMs();
  // Input at 5000 ms lets a call at 5900 ms proceed, while one at 6100 ms has to ask. An input
  // time later than now does not count as recent.
  if (input && *input <= now && now - *input <= kRecentInputMs) {
    proceed();
    return;
  }
  platform::AlertUi* alerts = platform.alerts();
  if (alerts == nullptr) {
    BUtility::writeLog("no way to ask the user; nothing handed over: " + message);
    return;
  }
  alerts->show(tr("Please confirm"), message, {tr("Cancel"), tr("OK")},
               [alive, proceed = std::move(proceed)](size_t index) {
                 // The index follows the order of the button list above, so 1 is OK. Any other
                 // index drops the request.
                 if (index == 1 && !alive.expired()) {
                   proceed();
                 }
               });
}

}  // namespace corvane::handoff
