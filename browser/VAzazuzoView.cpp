/*
 * Runs one page view through its life: it wires the web view's events, loads pages, reports
 * starts, finishes and failures to the window and controller, and empties the view for its next
 * user. The callbacks set by installDelegate lead into notifyPageStart, notifyPageFinish and
 * notifyPageError, where mType picks the work of the role. Flags in mFlag, on the view and on its
 * window, carry state from one step to the next. A view that went through reset has no plugin
 * manager and no page events, so it must pass initWithFrame before it serves again.
 */
#include "browser/VAzazuzoView.h"

#include <algorithm>
#include <utility>

#include "base/BUtility.h"
#include "base/DebugLog.h"
#include "bridge/CBrowserWindow.h"
#include "bridge/EUExManager.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoHistoryEntry.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoViewBounceView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "platform/Platform.h"

namespace corvane {

namespace {

// Called while the base class is being built, before services_ is set, so it works on the
// constructor's argument. The first view creates the host and stores it in the services, where
// later views find it and share it.
BViewHost& hostFor(BrowserServices& services) {
  if (!services.viewHost) {
    services.viewHost = std::make_shared<BViewHost>(*services.platform);
  }
  return *services.viewHost;
}

// Text for which getTransferredString gives nothing becomes an empty string, so the script built
// around it is still complete.
std::string quoted(const std::string& text) {
  return BUtility::getTransferredString(text).value_or(std::string());
}

}  // namespace

// The manager made here serves the view's first role; initWithFrame builds another only after
// reset has dropped it.
VAzazuzoView::VAzazuzoView(BrowserServices& services, int type)
    : BViewNode(hostFor(services)),
      mType(type),
      services_(services),
      webView_(services.platform->createWebView()),
      manager_(
          std::make_unique<EUExManager>(this, *services.plugins, services.platform->mainLoop())) {
  bindWebView(*webView_);
  installDelegate();
}

VAzazuzoView::~VAzazuzoView() {
  // Plugins end while the web view still exists, and no page event may reach
  // a half-destroyed view.
  manager_.reset();
  removeDelegate();
  // removeDelegate leaves the console callback in place, and that callback holds a plain pointer
  // to this view, so it is cleared separately.
  webView_->onConsoleMessage = nullptr;
  removeBounceViews();
  unbindWebView();
}

// The callbacks look into the services at each call, so a navigation delegate or console sink set
// later takes effect without wiring again. With no navigation delegate, loads are allowed and
// commands are dropped. Installing again replaces the earlier callbacks, which setView relies on.
void VAzazuzoView::installDelegate() {
  webView_->shouldStartLoad = [this](const platform::NavigationRequest& request) {
    if (services_.navigationDelegate == nullptr) {
      return platform::PolicyDecision::Allow;
    }
    return services_.navigationDelegate->shouldStartLoad(this, request);
  };
  webView_->shouldStartMainDocument = [this](const std::string& url) {
    if (services_.navigationDelegate == nullptr) {
      return platform::PolicyDecision::Allow;
    }
    return services_.navigationDelegate->shouldStartMainDocument(this, url);
  };
  webView_->onCommand = [this](const std::string& command, const platform::FrameIdentity& frame) {
    if (services_.navigationDelegate != nullptr) {
      services_.navigationDelegate->receiveCommand(this, command, frame);
    }
  };
  webView_->onLoadStarted = [this] { notifyPageStart(); };
  webView_->onLoadFinished = [this] { notifyPageFinish(); };
  webView_->onLoadFailed = [this](const std::string& url, const std::string& message) {
    notifyPageError(url, message);
  };
  webView_->onScroll = [this](platform::ScrollEvent event, const platform::ScrollState& state) {
    if (event == platform::ScrollEvent::DragEnded) {
      scrollViewDidEndDragging(state);
    } else {
      scrollViewDidScroll(state);
    }
  };
  webView_->onConsoleMessage = [this](const platform::ConsoleMessage& message) {
    if (services_.consoleSink) {
      services_.consoleSink(message);
    }
  };
}

// Console messages are left connected, so a view that is warming up or waiting in the pool still
// reports them.
void VAzazuzoView::removeDelegate() {
  webView_->onScroll = nullptr;
  webView_->shouldStartLoad = nullptr;
  webView_->shouldStartMainDocument = nullptr;
  webView_->onCommand = nullptr;
  webView_->onLoadStarted = nullptr;
  webView_->onLoadFinished = nullptr;
  webView_->onLoadFailed = nullptr;
}

// For a recycled view the fields are filled before setView restores the page events, so an event
// finds the new window, widget and role. The frame is set here too, because reset leaves the old
// one standing.
void VAzazuzoView::initWithFrame(const platform::Rect& frame, VAzazuzoController* ctrler,
                                 WidgetPtr widget, VAzazuzoWindow* window, const std::string& name,
                                 int type) {
  meBrwCtrler = ctrler;
  mwWgt = std::move(widget);
  muexObjName = name;
  mPageInfoDict.clear();
  mType = type;
  mFlag = 0;
  meBrwWnd = window;
  if (!manager_) {
    manager_ =
        std::make_unique<EUExManager>(this, *services_.plugins, services_.platform->mainLoop());
  }
  setFrame(frame);
  setView();
  // didShowKeyboard and didHideKeyboard ignore a view that is not registered, so the bottom strip
  // is the role that moves with the keyboard.
  if (type == kViewBottomSibling) {
    registerKeyboardListener();
  }
}

void VAzazuzoView::setView() {
  // Data detectors, media and scaling settings have no counterpart on this
  // platform; what matters is that the page's events reach this view.
  installDelegate();
}

void VAzazuzoView::evaluateScript(const std::string& script) {
  webView_->evaluateScriptNoResult(script);
}

void VAzazuzoView::evaluateEngineScript(const std::string& script) {
  webView_->evaluateScriptBatched(script);
}

std::optional<std::string> VAzazuzoView::stringByEvaluatingJavaScriptFromString(
    const std::string& script) {
  return webView_->evaluateScript(script);
}

std::string VAzazuzoView::curUrl() const {
  return webView_->currentUrl();
}

std::optional<WidgetPlace> VAzazuzoView::widgetPlace() const {
  if (!services_.widgetOfView) {
    return std::nullopt;
  }
  return services_.widgetOfView(*this);
}

std::optional<std::string> VAzazuzoView::widgetAppId() const {
  if (!mwWgt) {
    return std::nullopt;
  }
  return mwWgt->appId;
}

platform::Rect VAzazuzoView::windowFrame() const {
  return meBrwWnd != nullptr ? meBrwWnd->frame() : platform::Rect{};
}

// The last child of a container is the one in front. A view without a window, or a window that is
// in no container, counts as not in front.
bool VAzazuzoView::isInFrontWindow() const {
  const BViewNode* container = meBrwWnd != nullptr ? meBrwWnd->superview() : nullptr;
  return container != nullptr && !container->subviews().empty() &&
         container->subviews().back() == meBrwWnd;
}

void VAzazuzoView::forbidRotate(bool forbid) {
  if (meBrwCtrler == nullptr) {
    return;
  }
  if (forbid) {
    meBrwCtrler->lockRotation();
  } else {
    meBrwCtrler->unlockRotation();
  }
}

platform::Platform& VAzazuzoView::platform() const {
  return *services_.platform;
}

const ExtractLimits& VAzazuzoView::archiveLimits() const {
  return services_.archiveLimits;
}

std::uint64_t VAzazuzoView::httpTextLimit() const {
  return services_.httpTextLimit;
}

std::string VAzazuzoView::jabberDomain() const {
  return services_.jabberDomain;
}

platform::MediaSettings VAzazuzoView::mediaSettings() const {
  return services_.media;
}

const base::AppContainer& VAzazuzoView::container() const {
  // Without a container the page reaches no files at all.
  static const base::AppContainer nothing;
  return services_.container != nullptr ? *services_.container : nothing;
}

BridgeRight VAzazuzoView::bridgeRightOf(const platform::FrameIdentity& frame) const {
  return bridgeRight(frame, mwWgt.get(), services_.container);
}

// Worked out from the current address at each call, because the right can change whenever the view
// goes to another page.
BridgeRight VAzazuzoView::pageBridgeRight() const {
  const std::string url = curUrl();
  return bridgeRightOf(platform::FrameIdentity{true, url, originOfUrl(url)});
}

bool VAzazuzoView::mayEvaluateIn(const VAzazuzoView& target) {
  if (pageBridgeRight() == BridgeRight::WidgetPage) {
    return true;
  }
  const std::string origin = originOfUrl(curUrl());
  // An origin of "null" matches nothing, not even another "null", since two such pages need not
  // have anything in common.
  if (origin != "null" && origin == originOfUrl(target.curUrl())) {
    return true;
  }
  if (manager_) {
    manager_->warnPageOnce("evaluate " + origin,
                           "corvane: script of a page of " + origin +
                               " may run only in pages of its own origin; the target page was "
                               "not changed");
  }
  return false;
}

// Both handlers run the same callback, so the caller hears back whether the blank page loads or
// fails. They stay on the web view until installDelegate replaces them.
void VAzazuzoView::warmUp(std::function<void()> ready) {
  // initWithFrame gives the view its page events back when it is taken.
  removeDelegate();
  webView_->onLoadFinished = ready;
  webView_->onLoadFailed = [ready](const std::string&, const std::string&) { ready(); };
  webView_->loadUrl("about:blank");
}

// The finishing steps call this before window.zodOnload, so the page finds the stubs in place when
// its own code is called.
void VAzazuzoView::loadZODScript() {
  if (services_.quorelJs == nullptr || services_.quorelJs->empty()) {
    return;
  }
  // Pages of other origins get no stubs: the bridge is the widget's.
  if (pageBridgeRight() == BridgeRight::Refused) {
    if (manager_) {
      manager_->warnPageOnce("stubs",
                             refusedOriginWarning(originOfUrl(curUrl()), "the native bridge is"));
    }
    return;
  }
  evaluateScript(*services_.quorelJs);
}

VAzazuzoWidgetContainer* VAzazuzoView::brwWidgetContainer() const {
  return meBrwCtrler != nullptr ? meBrwCtrler->brwWidgetContainer() : nullptr;
}

// The loaded flag stays clear until notifyPageFinish sets it again. Plugins hear of the new
// document whatever the view's type is, while the browser is told only for the roles 0 to 4.
void VAzazuzoView::notifyPageStart() {
  mFlag &= ~kViewFlagPageLoaded;
  manager_->notifyDocChange();
  if (mType >= kViewMain && mType <= kViewAd && meBrwCtrler != nullptr) {
    meBrwCtrler->meBrw().notifyLoadPageStartOfBrwView(*this);
  }
}

// After the role's own work the browser is told first and onPageFinished second. A type outside
// the known roles gets the loaded flag and nothing more.
void VAzazuzoView::notifyPageFinish() {
  mFlag |= kViewFlagPageLoaded;
  switch (mType) {
    case kViewMain:
      loadZODScript();
      evaluateScript("window.zodOnload(0)");
      // The mark is cleared before the callback runs, so the start is told once, even if the
      // callback loads another page in this view.
      if (std::exchange(startPage_, false) && meBrwCtrler != nullptr &&
          meBrwCtrler->onStartPageLoaded) {
        meBrwCtrler->onStartPageLoaded();
      }
      // The window is still waiting for popovers, so the browser is not told yet. finishPopover
      // makes that report for the main view once the last awaited popover has loaded.
      if (meBrwWnd != nullptr && (meBrwWnd->mFlag & kWndFlagWaitPreOpen) != 0) {
        if (onPageFinished) {
          onPageFinished(*this);
        }
        return;
      }
      break;
    case kViewTopSibling:
    case kViewBottomSibling:
      finishSibling();
      break;
    case kViewPopover:
      finishPopover();
      break;
    case kViewAd:
      finishAdvertisement();
      break;
    default:
      return;
  }
  if (meBrwCtrler != nullptr) {
    meBrwCtrler->meBrw().notifyLoadPageFinishOfBrwView(*this);
  }
  if (onPageFinished) {
    onPageFinished(*this);
  }
}

void VAzazuzoView::finishSibling() {
  loadZODScript();
  if ((mFlag & kViewFlagFitContentHeight) != 0) {
    // The page's own content height; the window's layout places the strip.
    auto height = stringByEvaluatingJavaScriptFromString("document.documentElement.scrollHeight");
    if (height) {
      // The result arrives as text: "48" gives a height of 48, and text that does not begin with a
      // number gives 0. The frame must change before layoutSubviews runs, or the window would lay
      // out the strip with its old height.
      const double h = std::atof(height->c_str());
      setFrame({bounds().x, bounds().y, frame().width, h});
      if (meBrwWnd != nullptr) {
        meBrwWnd->layoutSubviews();
      }
    }
  }
  evaluateScript("window.zodOnload(0)");
  // The strip's own page has just received 0; the window's main page now learns which strip is
  // ready, 1 for the top and 2 for the bottom.
  if (meBrwWnd != nullptr && meBrwWnd->meBrwView) {
    meBrwWnd->meBrwView->evaluateScript(mType == kViewTopSibling ? "window.zodOnload(1)"
                                                                 : "window.zodOnload(2)");
  }
}

void VAzazuzoView::finishPopover() {
  loadZODScript();
  // The popover is put into its window only when it is not there yet, so a reload adds nothing.
  if (meBrwWnd != nullptr && superview() != meBrwWnd) {
    meBrwWnd->addSubview(*this);
  }
  // The size is set before zodOnload, so the page's own code already sees it. A stored 16 becomes
  // fontSize='16px'.
  if (auto it = mPageInfoDict.find("pFontSize"); it != mPageInfoDict.end()) {
    evaluateScript("document.body.style.fontSize='" + std::to_string(it->second) + "px';");
  }
  evaluateScript("window.zodOnload(0)");
  if (meBrwWnd == nullptr) {
    return;
  }
  if ((mFlag & kViewFlagReportsAddress) != 0 && meBrwWnd->meBrwView) {
    meBrwWnd->meBrwView->evaluateScript("if(zodWindow.onOAuthInfo!=null){zodWindow.onOAuthInfo('" +
                                        quoted(muexObjName.value_or("")) + "','" +
                                        quoted(curUrl()) + "');}");
  }
  // Each loaded popover strikes its name off the window's list, and the main view's finish is
  // reported once both bits are set and no name is left. With a and b awaited, loading a leaves b
  // and reports nothing; loading b empties the list and reports.
  if (meBrwWnd->mPreOpenArray) {
    std::erase(*meBrwWnd->mPreOpenArray, muexObjName.value_or(""));
  }
  const unsigned waiting = kWndFlagWaitPreOpen | kWndFlagPreOpenComplete;
  if ((meBrwWnd->mFlag & waiting) == waiting &&
      (!meBrwWnd->mPreOpenArray || meBrwWnd->mPreOpenArray->empty()) && meBrwWnd->meBrwView &&
      meBrwCtrler != nullptr) {
    meBrwCtrler->meBrw().notifyLoadPageFinishOfBrwView(*meBrwWnd->meBrwView);
  }
}

// An advertisement hangs on the controller's main frame and not on its window, so it joins that
// frame here unless it is already there.
void VAzazuzoView::finishAdvertisement() {
  loadZODScript();
  if (meBrwCtrler != nullptr && meBrwCtrler->meBrwMainFrm() != nullptr &&
      superview() != meBrwCtrler->meBrwMainFrm()) {
    meBrwCtrler->meBrwMainFrm()->addSubview(*this);
  }
  evaluateScript("window.zodOnload(0)");
}

void VAzazuzoView::notifyPageError(const std::string& failingUrl, const std::string& message) {
  // The reason is stored before any callback runs, so a callback can already read it through
  // lastFailure. It reads "page.html: not found", or just "page.html" when there is no message.
  lastFailure_ = failingUrl + (message.empty() ? "" : ": " + message);
  if (services_.pageLoadFailed) {
    services_.pageLoadFailed(failingUrl, message);
  }
  if (std::exchange(startPage_, false) && meBrwCtrler != nullptr &&
      meBrwCtrler->onStartPageFailed) {
    meBrwCtrler->onStartPageFailed(failingUrl, message);
  }
  // A failed strip, popover or advertisement is only logged; the browser hears of failures of main
  // views.
  if (mType != kViewMain) {
    systemLog("page of role " + std::to_string(mType) + " failed: " + failingUrl + " " + message);
    return;
  }
  if (meBrwCtrler != nullptr) {
    meBrwCtrler->meBrw().notifyLoadPageErrorOfBrwView(*this);
  }
}

// The numbers go to the page as quoted text: type 1, display time 5, interval 30 and flag 0 give
// zodWindow.openAd('1','5','30','0').
void VAzazuzoView::remindAdvertisement() {
  if ((mFlag & kViewFlagShowsAd) == 0) {
    return;
  }
  evaluateScript("zodWindow.openAd('" + std::to_string(mAdType) + "','" +
                 std::to_string(mAdDisplayTime) + "','" + std::to_string(mAdIntervalTime) + "','" +
                 std::to_string(mAdFlag) + "')");
}

// The page goes into the root window's main view, which need not be this view. Without a widget,
// an app id, a container or a root view the call returns and nothing is marked as started.
void VAzazuzoView::loadWidgetWithQuery(const std::optional<std::string>& query) {
  if (!mwWgt || !mwWgt->appId) {
    return;
  }
  VAzazuzoWidgetContainer* widgets = brwWidgetContainer();
  VAzazuzoWindowContainer* container =
      widgets != nullptr ? widgets->containerForAppId(*mwWgt->appId) : nullptr;
  if (container == nullptr || container->meRootBrwWnd == nullptr ||
      !container->meRootBrwWnd->meBrwView) {
    return;
  }
  std::string text = mwWgt->indexUrl.value_or("");
  // An index of "index.html" with the query "a=1" becomes "index.html?a=1"; an empty query adds no
  // question mark.
  if (query && !query->empty()) {
    text += "?" + *query;
  }
  const std::string url = BUtility::stringToUrl(text);
  VAzazuzoWindow& root = *container->meRootBrwWnd;
  // Marked first: a start page that fails at once ends the start as one
  // that fails later does.
  container->mFlag |= kWndContainerFlagStartRequested;
  if (mwWgt->obfuscation == 1) {
    std::optional<std::string> page;
    if (services_.decryptWithPath) {
      page = services_.decryptWithPath(url);
    }
    root.addHisEntry(VAzazuzoHistoryEntry(url, true));
    if (page) {
      // The page is handed over as text, so its address goes along as the base that relative links
      // are resolved against.
      root.meBrwView->loadWithData(*page, url);
    } else {
      // Nothing would load and nothing would say so: the widget's start
      // would wait for ever and block every later start.
      systemLog("protected start page could not be decrypted: " + url);
      root.meBrwView->notifyPageError(
          url,
          "the protected page cannot be read (missing, not UTF-8 text, or protected for "
          "another build)");
    }
  } else {
    root.meBrwView->loadWithUrl(url);
  }
  // These calls follow the request to load, not its outcome. Registration is asked for only while
  // the widget has no widgetId, but the report goes out at each start of the main widget.
  if (mwWgt->wgtType == kWgtTypeMain) {
    if (!mwWgt->widgetId && services_.wgtRegist) {
      services_.wgtRegist(*mwWgt);
    }
    if (services_.wgtReport) {
      services_.wgtReport(*mwWgt);
    }
  }
}

void VAzazuzoView::cleanAllEexObjs() {
  if (manager_) {
    manager_->clean();
  }
}

void VAzazuzoView::stopAllNetService() {
  webView_->stopLoading();
  if (manager_) {
    manager_->stopAllNetService();
  }
}

void VAzazuzoView::clean() {
  webView_->stopLoading();
  // The platform keeps no HTTP credential store of the engine's own; there
  // is nothing to forget there.
  evaluateScript(kClearCommandQueue);
  // Flips the body's inline background: an unset colour becomes white, and a set one is removed.
  evaluateScript(
      "var body=document.getElementsByTagName('body')[0];body.style.backgroundColor=(body.style."
      "backgroundColor=='')?'white':'';");
  evaluateScript("document.open();document.close()");
  // Comes after the scripts that need the page; from here on page events stay away until
  // installDelegate runs again.
  removeDelegate();
}

void VAzazuzoView::reset() {
  // An animation still on its way would go on moving the view after it is
  // handed to its next user; it lands now, and the transform is cleared
  // below.
  finishAnimation();
  // Page work comes first, while the controller, window and plugins are still attached; the fields
  // are cleared after it.
  clean();
  unRegisterKeyboardListener();
  meBrwCtrler = nullptr;
  meBrwWnd = nullptr;
  mwWgt.reset();
  mType = 0;
  mFlag = 0;
  mTopBounceState = 0;
  mBottomBounceState = 0;
  removeBounceViews();
  setBounce(platform::Bounces::No);
  webView_->setContentInset(0, 0, 0);
  mAdType = 0;
  mAdDisplayTime = 0;
  mAdIntervalTime = 0;
  mAdFlag = 0;
  // The frame is not moved back here, because initWithFrame gives the view a new one.
  keyboardMovedBy_ = 0;
  // The plugins clean up before their manager is destroyed, and the next user gets a new manager,
  // so no plugin state is carried over.
  if (manager_) {
    manager_->clean();
    manager_.reset();
  }
  muexObjName.reset();
  mPageInfoDict.clear();
  onPageFinished = nullptr;
  setTransform(platform::Transform3D::identity());
  setOpacity(1);
  setHidden(false);
}

// Orientations 1 and 2 take the keyboard's height, 3 and 4 its width, and others do not move the
// view. A device orientation that is not valid is replaced by that of the status bar; without a
// controller 1 is used, which means the height.
double VAzazuzoView::keyboardShift(const platform::Rect& keyboardFrame) const {
  int orientation = meBrwCtrler != nullptr ? meBrwCtrler->deviceOrientation() : 1;
  if (!BUtility::isValidateOrientation(orientation)) {
    orientation = meBrwCtrler != nullptr ? meBrwCtrler->statusBarOrientation() : 1;
  }
  if (orientation == 1 || orientation == 2) {
    return keyboardFrame.height;
  }
  if (orientation == 3 || orientation == 4) {
    return keyboardFrame.width;
  }
  return 0;
}

void VAzazuzoView::didShowKeyboard(const platform::Rect& keyboardBeginFrame) {
  if (!keyboardListening_) {
    return;
  }
  // The page decides: only a value of 1 in zodWindow.didShowKeyboard lets the view move.
  auto optIn = stringByEvaluatingJavaScriptFromString("zodWindow.didShowKeyboard");
  if (!optIn || std::atoi(optIn->c_str()) != 1) {
    return;
  }
  // A second show while moved (the keyboard changing its size) first
  // undoes the earlier move, so hiding restores the original place.
  platform::Rect f = frame();
  // With y at 400, a keyboard of 216 moves the view to 184. When it grows to 252, y goes back to
  // 400 and then to 148, and hiding adds 252 to reach 400 again.
  f.y += keyboardMovedBy_;
  keyboardMovedBy_ = keyboardShift(keyboardBeginFrame);
  f.y -= keyboardMovedBy_;
  setFrame(f);
  mFlag |= kViewFlagKeyboardMoved | kViewFlagKeyboardMovedToo;
}

void VAzazuzoView::didHideKeyboard() {
  if (!keyboardListening_ || (mFlag & kViewFlagKeyboardMoved) == 0) {
    return;
  }
  // This withdraws the page's consent, so the page must set the value to 1 again before the next
  // keyboard can move the view.
  evaluateScript("zodWindow.didShowKeyboard=0");
  platform::Rect f = frame();
  f.y += keyboardMovedBy_;
  keyboardMovedBy_ = 0;
  setFrame(f);
  mFlag &= ~(kViewFlagKeyboardMoved | kViewFlagKeyboardMovedToo);
}

}  // namespace corvane
