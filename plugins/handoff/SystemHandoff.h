#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

class EUExBase;

namespace handoff {

// Percent-escapes (UTF-8) every byte of `text` except letters, digits,
// "-._~" and the characters in `keep`, so that the text stays one part of
// an address: a space, "?", "&" or "#" in it cannot end that part.
std::string escapeUriPart(std::string_view text, std::string_view keep = "");

// Hands `uri` to the system's handler for its scheme. When none takes it,
// the engine log says why, and `onFailure` runs, unless `alive` has expired
// by then (the page that asked is gone).
void handOver(EUExBase& plugin, const std::string& uri, const std::weak_ptr<int>& alive,
              std::function<void()> onFailure = nullptr);

}  // namespace handoff
}  // namespace corvane
