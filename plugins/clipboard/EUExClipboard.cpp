/*
 * Passes text between page scripts and the platform's clipboard. Writing is done at once without
 * an answer, while reading answers through a callback guarded by a token that clean() replaces.
 */
#include "plugins/clipboard/EUExClipboard.h"

#include <optional>

#include "bridge/PluginHost.h"
#include "platform/Platform.h"

namespace corvane {

namespace {

platform::Clipboard* clipboardOf(PluginHost* view) {
  return view != nullptr ? view->platform().clipboard() : nullptr;
}

}  // namespace

const EUExClipboard::MethodTable& EUExClipboard::methodTable() {
  static const MethodTable table{
      {"copy", &EUExClipboard::copy},
      {"getContent", &EUExClipboard::getContent},
  };
  return table;
}

void EUExClipboard::copy(const std::vector<std::string>& args) {
  platform::Clipboard* clipboard = clipboardOf(meBrwView());
  // Without an argument the clipboard keeps what it holds; an empty string given as the argument
  // is still written.
  if (args.empty() || clipboard == nullptr) {
    return;
  }
  clipboard->setText(args[0]);
}

void EUExClipboard::getContent(const std::vector<std::string>&) {
  platform::Clipboard* clipboard = clipboardOf(meBrwView());
  if (clipboard == nullptr) {
    // Without a clipboard there is no text to give: the same answer as an
    // empty clipboard.
    jsSuccessWithText("zodClipboard.cbGetContent", 0, kDataText, "");
    return;
  }
  std::weak_ptr<int> token = pageToken_;
  clipboard->readText([this, token](std::optional<std::string> text) {
    // The token is checked before this is touched, because the plugin may be gone by now.
    if (token.expired()) {
      return;
    }
    jsSuccessWithText("zodClipboard.cbGetContent", 0, kDataText, text.value_or(std::string()));
  });
}

void EUExClipboard::clean() {
  // Dropping the old token expires the copies held by pending reads, while the plugin stays usable
  // for the next page.
  pageToken_ = std::make_shared<int>(0);
}

}  // namespace corvane
