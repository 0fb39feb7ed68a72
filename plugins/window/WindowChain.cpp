/*
 * Helpers behind the window, popover and strip methods: they relink the chain of windows, raise a
 * window in its container, tell pages about the change, and resolve and read page addresses. They
 * keep no state and work on the objects passed in. The chain is a doubly linked list of plain
 * pointers, so both sides of a link must change together. For protected pages, resolve runs first
 * and its result goes to readProtectedPage, which accepts only file addresses.
 */
#include "plugins/window/WindowChain.h"

#include "base/BUtility.h"
#include "browser/BAnimition.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "widget/FileEncrypt.h"

namespace corvane::window_chain {

void unlink(VAzazuzoWindow& window) {
  // With A behind B and C in front of it, unlinking B makes A and C neighbours. This must happen
  // before B's own links are cleared, as they are the only way to reach the two.
  if (window.meBackWnd != nullptr) {
    window.meBackWnd->meFrontWnd = window.meFrontWnd;
  }
  if (window.meFrontWnd != nullptr) {
    window.meFrontWnd->meBackWnd = window.meBackWnd;
  }
  // A window out of the chain keeps no links of its own: a neighbour that
  // goes later must not be reached through it.
  window.meBackWnd = nullptr;
  window.meFrontWnd = nullptr;
}

// Only the links between these two windows are written. A window that already stands elsewhere in
// the chain has to go through unlink first, or its old neighbours keep pointing to it.
void linkInFront(VAzazuzoWindow& window, VAzazuzoWindow& caller) {
  window.meBackWnd = &caller;
  window.meFrontWnd = nullptr;
  caller.meFrontWnd = &window;
}

void bringToFront(VAzazuzoWindowContainer& container, VAzazuzoWindow& window, int animiId,
                  double seconds) {
  // A window already in the container keeps its frame; one that is added takes the container's
  // full bounds.
  if (window.superview() == &container) {
    container.bringSubviewToFront(window);
  } else {
    window.setFrame(container.bounds());
    container.addSubview(window);
  }
  BAnimition::bringInAnimated(window, container, animiId, seconds);
}

void tellStateChange(VAzazuzoView* behind, VAzazuzoWindow& front) {
  // Either page may be missing, and the other is still told.
  if (behind != nullptr) {
    behind->evaluateScript(kStateChangeBehind);
  }
  if (front.meBrwView) {
    front.meBrwView->evaluateScript(kStateChangeFront);
    front.meBrwView->remindAdvertisement();
  }
}

VAzazuzoWindowContainer* containerOf(const VAzazuzoWindow& window) {
  if (VAzazuzoWindowContainer* owner = window.ownerContainer()) {
    return owner;
  }
  return window.windowContainer();
}

void hideAdvertisement(VAzazuzoController* ctrler) {
  VAzazuzoMainFrame* frame = ctrler != nullptr ? ctrler->meBrwMainFrm() : nullptr;
  if (frame == nullptr || !frame->meAdBrwView) {
    return;
  }
  frame->meAdBrwView->setHidden(true);
  frame->invalidateAdTimers();
}

std::optional<std::string> readProtectedPage(const VAzazuzoView& view, const std::string& address,
                                             const std::optional<std::string>& extra) {
  // The page's own script names the file, so it is read only where the page
  // could read it through the file plugins.
  constexpr std::string_view kFileScheme = "file://";
  if (!address.starts_with(kFileScheme)) {
    return std::nullopt;
  }
  std::string path = address.substr(kFileScheme.size());
  path = path.substr(0, path.find_first_of("?#"));
  const auto unescaped = BUtility::unescapePercent(path);
  if (!unescaped || !view.container().admit(*unescaped, base::PathAccess::Read)) {
    BUtility::writeLog("corvane: " + address + " is outside what this page may read");
    return std::nullopt;
  }
  return FileEncrypt().decryptWithPath(address, extra);
}

std::string resolve(const VAzazuzoView& view, const std::string& address) {
  auto resolved = BUtility::makeUrl(view.curUrl(), address);
  // The empty text given on failure has no file scheme, so readProtectedPage turns it down.
  return resolved ? BUtility::stringToUrl(*resolved) : std::string();
}

}  // namespace corvane::window_chain
