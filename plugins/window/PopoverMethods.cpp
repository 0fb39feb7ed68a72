// zodWindow's popovers: named pages laid over a window's page at a
// rectangle of their own.
#include "base/BUtility.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "plugins/window/EUExWindow.h"
#include "plugins/window/WindowArguments.h"
#include "plugins/window/WindowChain.h"

namespace corvane {

using window_args::number;

namespace {

// Bits of openPopover's flag argument.
enum PopoverFlag : int {
  // The bits combine: 9 sets both. openPopover ignores the bits that are not listed here.
  kPopoverReportsAddress = 0x1,
  kPopoverOtherHostsOutside = 0x8,
};

enum PopoverContent { kPopoverAddress = 0, kPopoverHtml = 1, kPopoverProtectedFile = 2 };

// Loads the popover's content; false when the call names none.
bool loadPopover(VAzazuzoView& popover, const VAzazuzoView& caller,
                 const std::vector<std::string>& args) {
  // Choosing between an element and a new string yields a temporary copy, which lives as long as
  // the reference bound to it. Short argument lists therefore read as empty texts.
  const std::string& type = args.size() > 1 ? args[1] : std::string();
  const std::string& address = args.size() > 2 ? args[2] : std::string();
  const std::string& text = args.size() > 3 ? args[3] : std::string();
  // False makes openPopover raise a popover that is already up instead of loading it. A call with
  // just a name is thus the way to bring one to the front.
  if (type.empty()) {
    return false;
  }
  switch (number(type)) {
    case kPopoverAddress:
      if (address.empty()) {
        return false;
      }
      popover.loadWithUrl(window_chain::resolve(caller, address));
      return true;
    case kPopoverHtml:
      if (text.empty()) {
        return false;
      }
      popover.loadWithData(text, caller.curUrl());
      return true;
    case kPopoverProtectedFile: {
      if (address.empty() || text.empty()) {
        return false;
      }
      const std::string resolved = window_chain::resolve(caller, address);
      // The text is handed over as the extra part that follows the decoded page, and a call
      // without it has already been turned away. A page that cannot be read is logged and still
      // counts as handled, so the popover is not raised.
      if (auto page = window_chain::readProtectedPage(caller, resolved, text)) {
        popover.loadWithData(*page, resolved);
      } else {
        BUtility::writeLog("zodWindow.openPopover: cannot read " + resolved);
      }
      return true;
    }
    default:
      // An unknown content type loads nothing, yet counts as handled too.
      return true;
  }
}

// The popover of that name in the calling window, when the name is given.
VAzazuzoView* namedPopover(VAzazuzoView* caller, const std::string& name) {
  // The lookup leaves the popover in its window; closePopover takes it out with a separate call.
  if (caller == nullptr || caller->meBrwWnd == nullptr || name.empty()) {
    return nullptr;
  }
  return caller->meBrwWnd->popBrwViewForKey(name);
}

}  // namespace

// Arguments are name, content type, address, text, x, y, width, height, font size and flags. A
// name already open in the window is reused: its flags and content change, but the rectangle and
// font size serve only a new popover, and setPopoverFrame moves an existing one. Popovers cannot
// open popovers.
void EUExWindow::openPopover(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr || caller->meBrwWnd == nullptr || arg(args, 0).empty() ||
      caller->mType == kViewPopover) {
    return;
  }
  VAzazuzoWindow& window = *caller->meBrwWnd;
  const std::string& name = args[0];
  platform::Rect screen = window.frame();
  if (caller->meBrwCtrler != nullptr && caller->meBrwCtrler->meBrwMainFrm() != nullptr) {
    screen = caller->meBrwCtrler->meBrwMainFrm()->frame();
  }
  const std::string& widthText = arg(args, 6);
  const std::string& heightText = arg(args, 7);
  // A missing width or height takes that of the main frame, or of the window when there is no main
  // frame. With a frame 390 wide, "10", "20", "" and "300" give x 10, y 20, width 390 and height
  // 300.
  const platform::Rect rect{static_cast<double>(number(arg(args, 4))),
                            static_cast<double>(number(arg(args, 5))),
                            widthText.empty() ? screen.width : number(widthText),
                            heightText.empty() ? screen.height : number(heightText)};
  // Text without digits reads as 0 and ends the call here, even for a popover that is already
  // open.
  if (rect.width <= 0 || rect.height <= 0) {
    return;
  }
  const int fontSize = number(arg(args, 8));
  const int flags = number(arg(args, 9));

  VAzazuzoView* popover = window.popBrwViewForKey(name);
  if (popover == nullptr) {
    VAzazuzoWindowContainer* container = window_chain::containerOf(window);
    // The count covers the whole container, not just this window, and is checked only for new
    // names, so reopening works at the limit. A window without a container has no limit.
    if (container != nullptr && container->popoverCount() >= kMaxPopovers) {
      // One warning for each plugin object; later refusals are silent.
      if (!warnedAboutPopovers_) {
        warnedAboutPopovers_ = true;
        warnAuthor("corvane: zodWindow.openPopover: a widget has at most " +
                   std::to_string(kMaxPopovers) + " popovers open; popover '" + name +
                   "' and further ones are not opened");
      }
      return;
    }
    VAzazuzoWidgetContainer* widgets = caller->brwWidgetContainer();
    std::unique_ptr<VAzazuzoView> view = widgets != nullptr ? widgets->popReuseBrwView() : nullptr;
    if (!view) {
      view = std::make_unique<VAzazuzoView>(caller->services(), kViewPopover);
    }
    // A view from the reuse pool may have served as another kind, so the kind is given again here
    // and not only to the constructor.
    view->initWithFrame(rect, caller->meBrwCtrler, caller->mwWgt, &window, name, kViewPopover);
    if (fontSize != 0) {
      view->mPageInfoDict["pFontSize"] = fontSize;
    }
    // The window owns the view from here on; `popover` only points to it.
    popover = &window.addPopover(name, std::move(view));
    if (window.mPreOpenArray) {
      window.mPreOpenArray->push_back(name);
    }
  }
  // Flags start from zero at each call, so those of an earlier opening do not linger. Bounce
  // reports asked for through notifyBounceEvent are cleared as well. This comes before the load,
  // so the new flags already hold for it.
  popover->mFlag = 0;
  if ((flags & kPopoverOtherHostsOutside) != 0) {
    popover->mFlag |= kViewFlagOpenOtherHostsOutside;
  }
  if ((flags & kPopoverReportsAddress) != 0) {
    popover->mFlag |= kViewFlagReportsAddress;
  }
  if (!loadPopover(*popover, *caller, args) && popover->superview() == &window) {
    window.bringSubviewToFront(*popover);
  }
}

void EUExWindow::closePopover(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  // The lookup also guards the pointers used next: it gives null for a missing caller, window or
  // name.
  if (namedPopover(caller, arg(args, 0)) != nullptr) {
    // A popover closing itself by name ends this plugin with it.
    caller->meBrwWnd->removeFromPopBrwViewDict(args[0]);
  }
}

void EUExWindow::setPopoverFrame(const std::vector<std::string>& args) {
  VAzazuzoView* popover = namedPopover(callingView(), arg(args, 0));
  if (popover == nullptr) {
    return;
  }
  const platform::Rect current = popover->frame();
  auto pick = [&](size_t index, double now) {
    const std::string& text = arg(args, index);
    // A missing value keeps the current one cut to a whole number: a popover at x 10.7 moves to 10
    // even when only its height was given.
    return text.empty() ? static_cast<double>(static_cast<int>(now)) : number(text);
  };
  const platform::Rect wanted{pick(1, current.x), pick(2, current.y), pick(3, current.width),
                              pick(4, current.height)};
  if (wanted.x != current.x || wanted.y != current.y || wanted.width != current.width ||
      wanted.height != current.height) {
    popover->setFrame(wanted);
  }
}

void EUExWindow::evaluatePopoverScript(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  // Arguments are the window name, the popover name and the script. Only the window may be left
  // out, which means the caller's own.
  if (caller == nullptr || caller->meBrwWnd == nullptr || arg(args, 1).empty() ||
      arg(args, 2).empty()) {
    return;
  }
  VAzazuzoWindow* window = caller->meBrwWnd;
  if (!arg(args, 0).empty()) {
    VAzazuzoWindowContainer* container = window_chain::containerOf(*window);
    // An unknown window, or no container to search, ends in null, and no script runs. It does not
    // fall back to the caller's window.
    window = container != nullptr ? container->brwWndForKey(args[0]) : nullptr;
  }
  VAzazuzoView* popover = window != nullptr ? window->popBrwViewForKey(args[1]) : nullptr;
  if (popover != nullptr && caller->mayEvaluateIn(*popover)) {
    popover->evaluateScript(args[2]);
  }
}

}  // namespace corvane
