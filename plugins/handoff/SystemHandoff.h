#pragma once

#include <cstdint>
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

// How recent a user's input in the page must be for a hand-off to go
// without the engine's question.
inline constexpr std::int64_t kRecentInputMs = 1000;

// Runs `proceed` at once when the user pressed, touched or typed in the
// plugin's page within kRecentInputMs; otherwise asks the user with
// `message` ("取消" / "确定") and runs it on "确定", unless `alive` has
// expired by then. On a desktop no system prompt stands between a page and
// a call, message or mail, so a page alone never starts one.
void afterUserConsent(EUExBase& plugin, const std::string& message, const std::weak_ptr<int>& alive,
                      std::function<void()> proceed);

}  // namespace handoff
}  // namespace corvane
