// zodWindow's sibling strips: pages above and below a window's main page,
// loaded off the screen and shown together once they are ready.
#include <algorithm>

#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "plugins/window/EUExWindow.h"
#include "plugins/window/WindowArguments.h"
#include "plugins/window/WindowChain.h"

namespace corvane {

using window_args::number;

namespace {

// Any other number loads nothing, and the strip stays as it was.
enum StripContent { kStripAddress = 0, kStripHtml = 1, kStripProtectedFile = 2 };

// Gives the slot and not the view, so openSlibing can fill an empty one. A null result means the
// number names no strip; an empty slot means the strip is not open.
std::unique_ptr<VAzazuzoView>* stripSlot(VAzazuzoWindow& window, int strip) {
  switch (strip) {
    case kViewTopSibling:
      return &window.meTopSlibingBrwView;
    case kViewBottomSibling:
      return &window.meBottomSlibingBrwView;
    default:
      return nullptr;
  }
}

platform::Rect stripFrame(const VAzazuzoWindow& window, int strip, double height) {
  // A bottom strip is measured up from the lower edge: height 50 in a window 800 high puts it at y
  // 750.
  const double width = window.frame().width;
  return strip == kViewTopSibling
             ? platform::Rect{0, 0, width, height}
             : platform::Rect{0, window.frame().height - height, width, height};
}

void loadStrip(VAzazuzoView& strip, const VAzazuzoView& caller,
               const std::vector<std::string>& args) {
  const std::string& address = args.size() > 2 ? args[2] : std::string();
  const std::string& text = args.size() > 3 ? args[3] : std::string();
  // args[1] is read without a check of the size; openSlibing has made sure of six arguments before
  // it calls this.
  switch (number(args[1])) {
    case kStripAddress:
      if (!address.empty()) {
        strip.loadWithUrl(window_chain::resolve(caller, address));
      }
      break;
    case kStripHtml:
      if (!text.empty()) {
        strip.loadWithData(text, caller.curUrl());
      }
      break;
    case kStripProtectedFile:
      if (!address.empty() && !text.empty()) {
        const std::string resolved = window_chain::resolve(caller, address);
        if (auto page = window_chain::readProtectedPage(caller, resolved, text)) {
          strip.loadWithData(*page, resolved);
        }
      }
      break;
    default:
      break;
  }
}

// The calling view when it is a window's main view.
VAzazuzoView* mainCaller(VAzazuzoView* caller) {
  // Popovers and strips get null here, so the sibling methods do nothing when called from them.
  return caller != nullptr && caller->mType == kViewMain && caller->meBrwWnd != nullptr ? caller
                                                                                        : nullptr;
}

}  // namespace

// Opening only prepares a strip and leaves it off the window; showSlibing puts it there. All six
// arguments must be present, though the height may be empty, which means as high as the content.
void EUExWindow::openSlibing(const std::vector<std::string>& args) {
  VAzazuzoView* caller = mainCaller(callingView());
  if (caller == nullptr || args.size() < 6 || args[0].empty() || args[1].empty()) {
    return;
  }
  const int strip = number(args[0]);
  VAzazuzoWindow& window = *caller->meBrwWnd;
  std::unique_ptr<VAzazuzoView>* slot = stripSlot(window, strip);
  if (slot == nullptr) {
    return;
  }
  const bool fitContent = args[5].empty();
  // A strip that fits its content starts 1 high and is marked by the flag set at the end. A given
  // height is kept within the window: in one 800 high, "900" becomes 800 and "-5" becomes 0.
  const double height =
      fitContent ? 1 : std::clamp<double>(number(args[5]), 0, window.frame().height);
  if (*slot) {
    VAzazuzoView& existing = **slot;
    // Taken off the window first, because showSlibing ignores a strip that is already on it and
    // would otherwise not announce the new content.
    existing.removeFromSuperview();
    loadStrip(existing, *caller, args);
    if (existing.frame().height != height) {
      existing.setFrame(stripFrame(window, strip, height));
    }
  } else {
    VAzazuzoWidgetContainer* widgets = caller->brwWidgetContainer();
    std::unique_ptr<VAzazuzoView> view = widgets != nullptr ? widgets->popReuseBrwView() : nullptr;
    if (!view) {
      view = std::make_unique<VAzazuzoView>(caller->services(), strip);
    }
    // The name is empty because strips are found by their slot. The kind is passed again since a
    // view from the pool may have had another one.
    view->initWithFrame(stripFrame(window, strip, height), caller->meBrwCtrler, caller->mwWgt,
                        &window, "", strip);
    *slot = std::move(view);
    loadStrip(**slot, *caller, args);
  }
  (*slot)->mFlag &= ~kViewFlagFitContentHeight;
  // The flag has just been cleared, so a strip opened again follows this call and not the earlier
  // one.
  if (fitContent) {
    (*slot)->mFlag |= kViewFlagFitContentHeight;
  }
}

void EUExWindow::showSlibing(const std::vector<std::string>& args) {
  VAzazuzoView* caller = mainCaller(callingView());
  if (caller == nullptr || arg(args, 0).empty()) {
    return;
  }
  VAzazuzoWindow& window = *caller->meBrwWnd;
  const int strip = number(args[0]);
  std::unique_ptr<VAzazuzoView>* slot = stripSlot(window, strip);
  // Nothing happens for an unknown strip, one not opened yet or one already showing.
  if (slot == nullptr || !*slot || (*slot)->superview() == &window) {
    return;
  }
  // The other strip, when there is one, must be ready: both appear together,
  // the other one first.
  const int otherStrip = strip == kViewTopSibling ? kViewBottomSibling : kViewTopSibling;
  // otherStrip is one of the two known kinds, so the slot itself is never null here, only the view
  // in it.
  VAzazuzoView* other = stripSlot(window, otherStrip)->get();
  if (other != nullptr) {
    // While the other strip is still loading, neither appears and the page is told nothing. A
    // later call has to ask again: if top was refused because bottom was loading, showing either
    // once both are loaded brings up the two.
    if ((other->mFlag & kViewFlagPageLoaded) == 0) {
      return;
    }
    window.addSubview(*other);
    caller->evaluateScript("window.zodOnshow(" + std::to_string(otherStrip) + ")");
  }
  window.addSubview(**slot);
  // The main page is told once for each strip, after that strip is on the window.
  caller->evaluateScript("window.zodOnshow(" + std::to_string(strip) + ")");
}

void EUExWindow::closeSlibing(const std::vector<std::string>& args) {
  VAzazuzoView* caller = mainCaller(callingView());
  if (caller == nullptr || arg(args, 0).empty()) {
    return;
  }
  VAzazuzoWindow& window = *caller->meBrwWnd;
  // A null view is handed to the window's own setter; other numbers are ignored.
  switch (number(args[0])) {
    case kViewTopSibling:
      window.setTopSlibing(nullptr);
      break;
    case kViewBottomSibling:
      window.setBottomSlibing(nullptr);
      break;
    default:
      break;
  }
}

}  // namespace corvane
