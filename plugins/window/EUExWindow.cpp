#include "plugins/window/EUExWindow.h"

#include "base/BUtility.h"
#include "browser/BAnimition.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoHistoryEntry.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoViewAnimition.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "plugins/window/WindowArguments.h"
#include "plugins/window/WindowChain.h"
#include "plugins/window/WindowMessages.h"

namespace corvane {

using window_args::number;
using window_args::seconds;

namespace {

// Bits of open's flag argument.
enum OpenFlag : int {
  // The bits combine: 0x24 asks for a reload in a window that stays hidden.
  kOpenSignIn = 0x1,
  kOpenDecrypt = 0x2,
  kOpenReload = 0x4,
  kOpenOtherHostsOutside = 0x8,
  kOpenHidden = 0x20,
  kOpenWaitPreOpen = 0x40,
};

// open takes only the first two kinds when there is content, and refuses the third along with
// unknown numbers.
enum ContentType { kContentAddress = 0, kContentHtml = 1, kContentProtectedFile = 2 };

// Opening a window: the marks that keep a second open out until this one's
// page has finished.
void markOpening(VAzazuzoController& ctrler, VAzazuzoWindow& window) {
  // The engine's mark refuses any open; the window's mark shows which window caused it, so that
  // close can lift the engine's mark if that window goes early.
  ctrler.meBrw().setFlag(kBrwFlagOpeningWindow);
  window.mFlag |= kWndFlagOpening;
}

void releaseOpening(VAzazuzoController& ctrler, VAzazuzoWindow& window) {
  window.mFlag &= ~kWndFlagOpening;
  ctrler.meBrw().clearFlag(kBrwFlagOpeningWindow);
}

// Brings a window to the front at once, without waiting for a page.
void showAtOnce(VAzazuzoController& ctrler, VAzazuzoWindowContainer& container,
                VAzazuzoWindow& window, VAzazuzoView& caller) {
  // Uses the animation stored on the window, so open must set the id and duration before it comes
  // here.
  window_chain::bringToFront(container, window, window.mOpenAnimiId, window.mOpenAnimiDuration);
  window_chain::tellStateChange(&caller, window);
  releaseOpening(ctrler, window);
}

// The query of an address without its "?" (and without a fragment).
std::string queryOf(const std::string& address) {
  // "page.html?a=1#top" gives "a=1". An address without "?" gives an empty string.
  const size_t mark = address.find('?');
  if (mark == std::string::npos) {
    return {};
  }
  const size_t fragment = address.find('#', mark);
  return address.substr(mark + 1,
                        fragment == std::string::npos ? std::string::npos : fragment - mark - 1);
}

}  // namespace

EUExWindow::EUExWindow(PluginHost* view)
    : EUExPlugin(view), messages_(std::make_unique<WindowMessages>()) {}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
EUExWindow::~EUExWindow() = default;

// Built once, on the first call, and shared by all instances. The keys are the names methods are
// found by, so their spelling, "openSlibing" included, has to stay as pages use it.
const EUExWindow::MethodTable& EUExWindow::methodTable() {
  static const MethodTable table = [] {
    MethodTable methods{
        {"open", &EUExWindow::open},
        {"close", &EUExWindow::close},
        {"openSlibing", &EUExWindow::openSlibing},
        {"closeSlibing", &EUExWindow::closeSlibing},
        {"showSlibing", &EUExWindow::showSlibing},
        {"back", &EUExWindow::back},
        {"forward", &EUExWindow::forward},
        {"windowBack", &EUExWindow::windowBack},
        {"windowForward", &EUExWindow::windowForward},
        {"evaluateScript", &EUExWindow::evaluateScript},
        {"getState", &EUExWindow::getState},
        {"urlQuery", &EUExWindow::urlQuery},
        {"preOpenStart", &EUExWindow::preOpenStart},
        {"preOpenFinish", &EUExWindow::preOpenFinish},
        {"loadObfuscationData", &EUExWindow::loadObfuscationData},
        {"openPopover", &EUExWindow::openPopover},
        {"closePopover", &EUExWindow::closePopover},
        {"setPopoverFrame", &EUExWindow::setPopoverFrame},
        {"evaluatePopoverScript", &EUExWindow::evaluatePopoverScript},
        {"openAd", &EUExWindow::openAd},
        {"closeAD", &EUExWindow::closeAD},
        {"beginAnimition", &EUExWindow::beginAnimition},
        {"setAnimitionDelay", &EUExWindow::setAnimitionDelay},
        {"setAnimitionDuration", &EUExWindow::setAnimitionDuration},
        {"setAnimitionCurve", &EUExWindow::setAnimitionCurve},
        {"setAnimitionRepeatCount", &EUExWindow::setAnimitionRepeatCount},
        {"setAnimitionAutoReverse", &EUExWindow::setAnimitionAutoReverse},
        {"makeTranslation", &EUExWindow::makeTranslation},
        {"makeScale", &EUExWindow::makeScale},
        {"makeRotate", &EUExWindow::makeRotate},
        {"commitAnimition", &EUExWindow::commitAnimition},
    };
    addMessageMethods(methods);
    return methods;
  }();
  return table;
}

// Resets the warning marks too, so that the author is told again if a limit is reached after this.
void EUExWindow::clean() {
  cleanMessages();
  warnedAboutWindows_ = false;
  warnedAboutPopovers_ = false;
}

VAzazuzoView* EUExWindow::callingView() const {
  // Every page view of the engine is a browser view; a plugin made for
  // anything else has no window to act on.
  return dynamic_cast<VAzazuzoView*>(meBrwView());
}

// Opens a new window or brings back a named one. Arguments by index: 0 name, 1 content type, 2
// content, 3 animation id, 6 flags, 7 duration; 4 and 5 are not read. Once the window is marked as
// opening, each path must either start a load or release the mark.
void EUExWindow::open(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr || caller->hidden() || caller->meBrwCtrler == nullptr ||
      caller->meBrwWnd == nullptr) {
    return;
  }
  VAzazuzoController& ctrler = *caller->meBrwCtrler;
  VAzazuzoWindow& callingWnd = *caller->meBrwWnd;
  VAzazuzoWindowContainer* container = window_chain::containerOf(callingWnd);
  // A window on its way out opens nothing: what it opened would be linked
  // to a window about to go.
  if (container == nullptr || ctrler.meBrw().hasFlag(kBrwFlagOpeningWindow) ||
      (callingWnd.mFlag & kWndFlagClosing) != 0) {
    return;
  }
  const std::string& name = arg(args, 0);
  const int contentType = number(arg(args, 1));
  const std::string& content = arg(args, 2);
  if (!content.empty() && contentType != kContentAddress && contentType != kContentHtml) {
    // Nothing would ever load, so no page would end the opening and every
    // later open would be refused: the call ends here instead.
    BUtility::writeLog("zodWindow.open: content type " + arg(args, 1) + " is not known");
    return;
  }
  window_chain::hideAdvertisement(&ctrler);
  const int flags = number(arg(args, 6));
  const bool hidden = (flags & kOpenHidden) != 0;

  // An empty name is never looked up, so each such call makes a new window.
  VAzazuzoWindow* window = name.empty() ? nullptr : container->brwWndForKey(name);
  // Only a window that already shows a page may be shown again without
  // loading it: a new window's view may come from the reuse pool, blanked
  // but still at the address of the page it last served.
  const bool existing = window != nullptr;
  if (window != nullptr) {
    // The caller cannot be linked in front of itself, and a window still opening has a page on its
    // way that a second open would disturb.
    if (window == &callingWnd || (window->mFlag & kWndFlagOpening) != 0) {
      return;
    }
    window->setHidden(hidden);
    // Taken out of its old place first, because it is linked again in front of the caller below. A
    // hidden window stays out of the chain.
    window_chain::unlink(*window);
  } else {
    // Only new windows count against the limit: with 64 open, a known name can still be opened
    // again.
    if (container->windowCount() >= kMaxWindows) {
      // Every window holds a web page; thousands of them exhaust memory
      // long before the user could see one.
      if (!warnedAboutWindows_) {
        warnedAboutWindows_ = true;
        warnAuthor("corvane: zodWindow.open: a widget has at most " + std::to_string(kMaxWindows) +
                   " windows open; window '" + name + "' and further ones are not opened");
      }
      return;
    }
    const platform::Rect frame{0, 0, container->frame().width, container->frame().height};
    auto created =
        std::make_unique<VAzazuzoWindow>(ctrler.viewHost(), frame, &ctrler, caller->mwWgt, name);
    // The container owns the window from here on; the pointer only borrows it.
    window = &container->addWindow(std::move(created), name);
    window->setHidden(hidden);
  }
  if (!hidden) {
    window_chain::linkInFront(*window, callingWnd);
  }
  // This must come before the marks are set: without a view no page would ever finish and lift
  // them.
  if (!window->meBrwView) {
    return;
  }
  VAzazuzoView& main = *window->meBrwView;
  markOpening(ctrler, *window);
  // A window opened before may still carry this bit, so it is cleared and then set only if this
  // call asks for it.
  main.mFlag &= ~kViewFlagOpenOtherHostsOutside;
  if ((flags & kOpenOtherHostsOutside) != 0) {
    main.mFlag |= kViewFlagOpenOtherHostsOutside;
  }
  if ((flags & kOpenWaitPreOpen) != 0) {
    window->mFlag |= kWndFlagWaitPreOpen;
  }
  if ((flags & kOpenSignIn) != 0) {
    // Keeps the name of the view that asked for the sign-in with the window; a view without a name
    // leaves it empty.
    window->mOAuthWndName = caller->muexObjName.value_or("");
  }
  window->mOpenAnimiId = hidden ? 0 : number(arg(args, 3));
  // The default of 0.2 applies only when the argument is missing altogether; an empty eighth
  // argument still goes through seconds().
  window->mOpenAnimiDuration = args.size() >= 8 ? seconds(arg(args, 7)) : 0.2;

  // There is nothing to load, so no finished page would bring the window forward; it is done here,
  // and the opening ends at once.
  if (content.empty()) {
    showAtOnce(ctrler, *container, *window, *caller);
    return;
  }
  if (contentType == kContentHtml) {
    // HTML text has no address of its own, so it is loaded with the caller's.
    main.loadWithData(content, caller->curUrl());
    return;
  }
  const std::string address = window_chain::resolve(*caller, content);
  // The same address without the reload flag means the page is already there. Loading is skipped,
  // and the opening is released by hand.
  if (existing && (flags & kOpenReload) == 0 && main.curUrl() == address) {
    showAtOnce(ctrler, *container, *window, *caller);
    return;
  }
  if (!container->mwWgt || container->mwWgt->obfuscation != 1) {
    main.loadWithUrl(address);
    return;
  }
  // The entry is added for decrypted and plain loads alike, since back and forward in such a
  // widget follow the window's entries.
  window->addHisEntry(VAzazuzoHistoryEntry(address, true));
  if ((flags & kOpenDecrypt) == 0) {
    main.loadWithUrl(address);
    return;
  }
  if (auto page = window_chain::readProtectedPage(*caller, address, std::nullopt)) {
    main.loadWithData(*page, address);
    return;
  }
  // No page will finish in this window; it must not keep later opens out.
  BUtility::writeLog("zodWindow.open: cannot read " + address);
  releaseOpening(ctrler, *window);
}

// What closes depends on the calling view: an advertisement hides its strip, a popover leaves its
// window, and a main view closes the whole window. Other kinds do nothing.
void EUExWindow::close(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr) {
    return;
  }
  VAzazuzoController* ctrler = caller->meBrwCtrler;
  if (caller->mType == kViewAd) {
    // The strip may have outlived the window it was shown over.
    if (caller->meBrwWnd != nullptr && caller->meBrwWnd->meBrwView) {
      caller->meBrwWnd->meBrwView->mFlag &= ~kViewFlagShowsAd;
    }
    window_chain::hideAdvertisement(ctrler);
    return;
  }
  if (caller->meBrwWnd == nullptr) {
    return;
  }
  VAzazuzoWindow& window = *caller->meBrwWnd;
  switch (caller->mType) {
    case kViewPopover:
      // This plugin ends with its view: nothing of it is touched afterwards.
      window.removeFromPopBrwViewDict(caller->muexObjName.value_or(""));
      return;
    case kViewMain:
      break;
    default:
      return;
  }
  VAzazuzoWindowContainer* container = window_chain::containerOf(window);
  // The root window is never closed, and a window already leaving ignores a second call.
  if (container == nullptr || &window == container->meRootBrwWnd ||
      (window.mFlag & kWndFlagClosing) != 0) {
    return;
  }
  window.mFlag |= kWndFlagClosing;
  const std::string& idText = arg(args, 0);
  int animiId = number(idText);
  // -1 asks for the reverse of the animation the window was opened with; other numbers are used as
  // they are.
  if (animiId == -1) {
    animiId = BAnimition::ReverseAnimiId(window.mOpenAnimiId);
  }
  const double duration = seconds(arg(args, 1));
  // Unlinked before it leaves, so that windowBack and windowForward in its neighbours no longer
  // lead to it.
  window_chain::unlink(window);
  if (!window.name().empty()) {
    // Frees the name at once, so an open during the closing animation makes a new window instead
    // of finding this one.
    container->removeFromWndDict(window.name());
  }
  window_chain::hideAdvertisement(ctrler);
  if (ctrler != nullptr && ctrler->meBrwMainFrm() != nullptr &&
      ctrler->meBrwMainFrm()->meAdBrwView &&
      ctrler->meBrwMainFrm()->meAdBrwView->meBrwWnd == &window) {
    // The strip outlives the window it was shown over.
    ctrler->meBrwMainFrm()->meAdBrwView->meBrwWnd = nullptr;
  }
  // A window closed while its page is loading will not finish its opening, so the engine's mark is
  // lifted here; otherwise later opens would be refused. This has to run before the flags are
  // overwritten below.
  if ((window.mFlag & kWndFlagOpening) != 0 && ctrler != nullptr) {
    ctrler->meBrw().clearFlag(kBrwFlagOpeningWindow);
  }
  // Only the closing mark stays: it keeps a second close out while the
  // window leaves.
  window.mFlag = kWndFlagClosing;
  window.clean();
  VAzazuzoWindow* above = container->aboveWindow();
  // The window's views go to the reuse pool with the window, once it has
  // left; this plugin may end with them, so only locals are used from here.
  container->closeWindow(window, animiId, duration);
  // No caller is passed on, since the calling view may already be gone with its window.
  if (above != nullptr) {
    window_chain::tellStateChange(nullptr, *above);
  }
}

void EUExWindow::windowBack(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  if (caller != nullptr && caller->meBrwWnd != nullptr) {
    stepAlongChain(caller->meBrwWnd->meBackWnd, args);
  }
}

void EUExWindow::windowForward(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  if (caller != nullptr && caller->meBrwWnd != nullptr) {
    stepAlongChain(caller->meBrwWnd->meFrontWnd, args);
  }
}

// The target is null at either end of the chain, and the step is then dropped. Argument 0 is the
// animation id and argument 1 the duration.
void EUExWindow::stepAlongChain(VAzazuzoWindow* target, const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  VAzazuzoWindowContainer* container =
      target != nullptr ? window_chain::containerOf(*target) : nullptr;
  if (caller == nullptr || container == nullptr) {
    return;
  }
  window_chain::hideAdvertisement(caller->meBrwCtrler);
  window_chain::bringToFront(*container, *target, number(arg(args, 0)), seconds(arg(args, 1)));
  window_chain::tellStateChange(caller, *target);
}

void EUExWindow::back(const std::vector<std::string>&) {
  stepHistory(HistoryStep::Back);
}

void EUExWindow::forward(const std::vector<std::string>&) {
  stepHistory(HistoryStep::Forward);
}

// Moves only when there is an entry in that direction; at either end the call does nothing. Views
// other than the main one are ignored.
void EUExWindow::stepHistory(HistoryStep step) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr || caller->mType != kViewMain) {
    return;
  }
  VAzazuzoWindow* window = caller->meBrwWnd;
  VAzazuzoWindowContainer* container =
      window != nullptr ? window_chain::containerOf(*window) : nullptr;
  const bool protectedWidget =
      container != nullptr && container->mwWgt && container->mwWgt->obfuscation == 1;
  if (protectedWidget) {
    // The window needs no null test here: a protected widget was found through its container.
    if (step == HistoryStep::Back && window->canGoBack()) {
      window->goBack();
    } else if (step == HistoryStep::Forward && window->canGoForward()) {
      window->goForward();
    }
    return;
  }
  platform::WebView& web = caller->webView();
  if (step == HistoryStep::Back && web.canGoBack()) {
    web.goBack();
  } else if (step == HistoryStep::Forward && web.canGoForward()) {
    web.goForward();
  }
}

// Runs argument 2 as script in one view of a window. Argument 0 names the window, empty meaning
// the caller's own, and argument 1 picks the main, top sibling or bottom sibling view.
void EUExWindow::evaluateScript(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  if (args.size() < 3 || arg(args, 1).empty() || arg(args, 2).empty() || caller == nullptr ||
      caller->meBrwWnd == nullptr) {
    return;
  }
  VAzazuzoWindow* window = caller->meBrwWnd;
  if (!arg(args, 0).empty()) {
    VAzazuzoWindowContainer* container = window_chain::containerOf(*window);
    window = container != nullptr ? container->brwWndForKey(arg(args, 0)) : nullptr;
  }
  if (window == nullptr) {
    return;
  }
  VAzazuzoView* target = nullptr;
  switch (number(arg(args, 1))) {
    case kViewMain:
      target = window->meBrwView.get();
      break;
    case kViewTopSibling:
      target = window->meTopSlibingBrwView.get();
      break;
    case kViewBottomSibling:
      target = window->meBottomSlibingBrwView.get();
      break;
    default:
      break;
  }
  // An unknown kind or an absent sibling leaves the target null. A view that exists must still
  // pass the caller's own check before script runs in it.
  if (target != nullptr && caller->mayEvaluateIn(*target)) {
    target->evaluateScript(arg(args, 2));
  }
}

void EUExWindow::getState(const std::vector<std::string>&) {
  VAzazuzoView* caller = callingView();
  VAzazuzoWindow* window = caller != nullptr ? caller->meBrwWnd : nullptr;
  VAzazuzoWindowContainer* container = window != nullptr ? window->windowContainer() : nullptr;
  if (container == nullptr) {
    return;
  }
  VAzazuzoWidgetContainer* widgets = caller->brwWidgetContainer();
  // Two conditions must hold: the container is the front one of its widget container, and the
  // window is the top one inside it. A top window in a covered container therefore answers 1, not
  // 0.
  const bool front = widgets != nullptr && widgets->aboveWindowContainer() == container &&
                     container->aboveWindow() == window;
  jsSuccessWithName("zodWindow.cbGetState", 0, kDataInt, front ? 0 : 1);
}

void EUExWindow::urlQuery(const std::vector<std::string>&) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr) {
    return;
  }
  // The callback runs even without a query, with empty text, so the page gets an answer.
  jsSuccessWithText("zodWindow.cbGetUrlQuery", 0, kDataText, queryOf(caller->curUrl()));
}

// Starts a fresh list for the calling window, dropping entries of an earlier round, and takes back
// the completion mark that preOpenFinish sets.
void EUExWindow::preOpenStart(const std::vector<std::string>&) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr || caller->meBrwWnd == nullptr) {
    return;
  }
  VAzazuzoWindow& window = *caller->meBrwWnd;
  window.mPreOpenArray.emplace();
  window.mPreOpenArray->reserve(2);
  window.mFlag &= ~kWndFlagPreOpenComplete;
}

void EUExWindow::preOpenFinish(const std::vector<std::string>&) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr || caller->meBrwWnd == nullptr) {
    return;
  }
  VAzazuzoWindow& window = *caller->meBrwWnd;
  window.mFlag |= kWndFlagPreOpenComplete;
  // With nothing on the list, no later event could complete the opening, so the finish is reported
  // from here. While entries remain, only the mark is set.
  if ((!window.mPreOpenArray || window.mPreOpenArray->empty()) && caller->meBrwCtrler != nullptr) {
    caller->meBrwCtrler->meBrw().notifyLoadPageFinishOfBrwView(*caller);
  }
}

// Loads a page into the calling view itself. An unprotected widget loads the address directly; a
// protected one has the page read first and loaded as data under the same address.
void EUExWindow::loadObfuscationData(const std::vector<std::string>& args) {
  VAzazuzoView* caller = callingView();
  if (caller == nullptr || arg(args, 0).empty()) {
    return;
  }
  const std::string address = window_chain::resolve(*caller, arg(args, 0));
  if (!caller->mwWgt || caller->mwWgt->obfuscation != 1) {
    caller->loadWithUrl(address);
    return;
  }
  auto page = window_chain::readProtectedPage(*caller, address, std::nullopt);
  if (!page) {
    BUtility::writeLog("zodWindow.loadObfuscationData: cannot read " + address);
    return;
  }
  // Added only after the page was read, so a failed read leaves the window's history as it was.
  if (caller->meBrwWnd != nullptr) {
    caller->meBrwWnd->addHisEntry(VAzazuzoHistoryEntry(address, true));
  }
  caller->loadWithData(*page, address);
}

}  // namespace corvane
