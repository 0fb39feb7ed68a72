#include "plugins/handoff/SystemHandoff.h"

#include <cctype>

#include "base/BUtility.h"
#include "bridge/EUExBase.h"
#include "bridge/PluginHost.h"
#include "platform/Platform.h"

namespace corvane::handoff {

std::string escapeUriPart(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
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

}  // namespace corvane::handoff
