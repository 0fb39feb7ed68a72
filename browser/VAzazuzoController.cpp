/*
 * Builds the screen of the engine and keeps it matched to the device's orientation. loadView puts
 * up a start picture, creates the hidden main frame behind it and starts the first page; the
 * picture goes once both the splash time is over and the page has loaded. Two orientations are
 * tracked: the device's, which shapes the screen, and the interface's, which follows only when the
 * front widget and the state of the screen allow it. Later changes of the view tree lead to the
 * front page getting the keyboard.
 */
#include "browser/VAzazuzoController.h"

#include <cmath>

#include "base/BUtility.h"
#include "base/Translation.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoToolBar.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "platform/Platform.h"
#include "platform/ScreenShape.h"
#include "widget/WWidgetMgr.h"

namespace corvane {

namespace {

// The widget's orientation bit for an interface orientation; 0 for none.
int orientationBit(int orientation) {
  // The bits do not follow the numeric order of the orientations: 3 gives 0x8 and 4 gives 0x2. A
  // widget mask of 0x9 therefore admits orientations 1 and 3. The 0 for unknown values fails every
  // mask test.
  switch (orientation) {
    case 1:
      return 0x1;
    case 2:
      return 0x4;
    case 3:
      return 0x8;
    case 4:
      return 0x2;
    default:
      return 0;
  }
}

bool isLandscape(int orientation) {
  return platform::isLandscapeOrientation(orientation);
}

}  // namespace

VAzazuzoController::VAzazuzoController(BrowserServices& services, platform::NativeWindow& window)
    : services_(services), window_(window), meBrw_(std::make_unique<VAzazuzo>(this)) {
  // The host is stored back in the services, so views made later share the same tree and window
  // placement.
  if (!services_.viewHost) {
    services_.viewHost = std::make_shared<BViewHost>(*services_.platform);
  }
  host_ = services_.viewHost;
  deviceOrientation_ = services_.platform->deviceOrientation();
  statusBarOrientation_ = deviceOrientation_;
  services_.platform->onDeviceOrientationChange = [this](int orientation) {
    deviceOrientationChanged(orientation);
  };
  services_.platform->onScreenResize = [this] { screenResized(); };
}

VAzazuzoController::~VAzazuzoController() {
  *alive_ = false;
  // These callbacks capture this controller, while the host and the platform can live on after it.
  // The structure callback has to go before the nodes do, because removing a node calls it.
  host_->onStructureChanged = nullptr;
  services_.platform->onDeviceOrientationChange = nullptr;
  services_.platform->onScreenResize = nullptr;
  splashTimer_.reset();
  // Pages go before the hub they report to, and the tree before its root.
  meBrwMainFrm_.reset();
  devLabel_.reset();
  mStartView.reset();
  host_->setRoot(nullptr);
  view_.reset();
  meBrw_.reset();
}

std::string VAzazuzoController::startImageName() const {
  // Either sign is enough: a model name starting with iPad or the tablet idiom.
  const bool tablet =
      BUtility::getDeviceVer(services_.platform->deviceProfile().model).starts_with("iPad") ||
      services_.platform->deviceProfile().idiom == platform::DeviceIdiom::Tablet;
  std::optional<std::string> orientation;
  if (services_.bundleInfo) {
    orientation = services_.bundleInfo("UIInterfaceOrientation");
  }
  // An absent value compares unequal to both names, so a tablet without the entry gets the
  // portrait picture. Other devices get "Default" either way.
  if (orientation == "UIInterfaceOrientationLandscapeLeft" ||
      orientation == "UIInterfaceOrientationLandscapeRight") {
    return tablet ? "Default-Landscape" : "Default";
  }
  return tablet ? "Default-Portrait" : "Default";
}

void VAzazuzoController::showStartImage() {
  const platform::Rect screen = view_->bounds();
  if (platform::ViewFactory* factory = host_->factory()) {
    mStartView = std::make_unique<BViewNode>(
        *host_, factory->createImageView(BUtility::getResPath(startImageName() + ".png")));
    if (BUtility::isDevMode()) {
      platform::LabelStyle style;
      style.fontSize = 24;
      style.weight = platform::TextWeight::Bold;
      style.color = {1, 0, 0, 1};
      devLabel_ =
          std::make_unique<BViewNode>(*host_, factory->createLabel(tr(kDevModeNotice), style));
      devLabel_->setFrame({0, 0, 320, 30});
      mStartView->addSubview(*devLabel_);
    }
  } else {
    // Without a view tree there is no picture to show; the empty node keeps
    // the hand-over rules the same.
    mStartView = std::make_unique<BViewNode>(*host_);
  }
  mStartView->setResizing(BViewNode::Resizing::FillsSuperview);
  mStartView->setFrame(screen);
  view_->addSubview(*mStartView);
}

void VAzazuzoController::loadView() {
  // Without a widget manager the call returns before loaded_ is set, so a later call can still
  // load. After that, further calls do nothing.
  if (loaded_ || mwWgtMgr_ == nullptr) {
    return;
  }
  loaded_ = true;
  const platform::Rect screen = screenFrame();
  view_ = std::make_unique<BViewNode>(*host_);
  // With a view tree, the root node's native view has to be hung into the platform's root view by
  // hand, since it has no superview node to do so.
  if (platform::ViewFactory* factory = host_->factory(); factory != nullptr && view_->native()) {
    factory->rootView().addChild(*view_->native());
  }
  view_->setFrame(screen);
  host_->setRoot(view_.get());

  showStartImage();
  mSplashFired = false;
  splashTimer_ = host_->mainLoop().addTimer(kSplashTime, platform::TimerRepeat::Once,
                                            [this] { hideSplashScreen(); });

  mwWgtMgr_->loadMainWidget();
  meBrwMainFrm_ = std::make_unique<VAzazuzoMainFrame>(*host_, screen, this);
  // The main frame stays hidden until removeStartView shows it, so a half-loaded page is not seen.
  meBrwMainFrm_->setHidden(true);
  view_->addSubview(*meBrwMainFrm_);
  // The choice must come before layoutScreen, which sizes the root view by the interface
  // orientation chosen here.
  chooseFirstInterfaceOrientation();
  layoutScreen();
  // A page that comes to the front takes the keyboard, so keys work
  // without a click.
  host_->onStructureChanged = [this] { focusFrontPage(); };
  // Starting comes last because it looks up the root window inside the main frame created above.
  meBrw_->start(mwWgtMgr_->mainWidget());
}

platform::Rect VAzazuzoController::screenFrame() const {
  const auto& profile = services_.platform->deviceProfile();
  double width = profile.screenWidth;
  double height = profile.screenHeight;
  // The profile's sides are swapped for a landscape device: 320 × 480 becomes 480 × 320.
  if (isLandscape(deviceOrientation_)) {
    std::swap(width, height);
  }
  return {0, 0, width, height};
}

platform::Rect VAzazuzoController::interfaceFrame(int orientation) const {
  const platform::Rect screen = screenFrame();
  // Only the shape matters here, so an interface turned by half against the device still fills the
  // whole screen.
  if (isLandscape(orientation) == isLandscape(deviceOrientation_)) {
    return screen;
  }
  // The interface stays turned the other way: the window's shape turned a
  // quarter and scaled to fit, in the middle, with bars on either side.
  if (isLandscape(deviceOrientation_)) {
    // On a 480 × 320 screen the width is floor(320 × 320 / 480) = 213 and the left edge floor((480
    // - 213) / 2) = 133, with the full height of 320 kept.
    const double width = std::floor(screen.height * screen.height / screen.width);
    return {std::floor((screen.width - width) / 2), 0, width, screen.height};
  }
  // The same sum for the other direction: a 320 × 480 screen gives a height of 213 with its top
  // edge at 133.
  const double height = std::floor(screen.width * screen.width / screen.height);
  return {0, std::floor((screen.height - height) / 2), screen.width, height};
}

void VAzazuzoController::chooseFirstInterfaceOrientation() {
  const WidgetPtr mainWgt = mwWgtMgr_ != nullptr ? mwWgtMgr_->mainWidget() : nullptr;
  // Without a main widget only orientation 1 is allowed.
  const int allowed = mainWgt ? mainWgt->orientation : 0x1;
  statusBarOrientation_ = 1;
  if ((allowed & orientationBit(deviceOrientation_)) != 0) {
    statusBarOrientation_ = deviceOrientation_;
  } else {
    // Tried in order of preference when the device's own orientation is not allowed. With a mask
    // of 0xA, which holds the bits of 3 and 4, a device in orientation 1 starts in 3. An empty
    // mask leaves the 1 set above.
    for (const int orientation : {1, 3, 4, 2}) {
      if ((allowed & orientationBit(orientation)) != 0) {
        statusBarOrientation_ = orientation;
        break;
      }
    }
  }
  if (isLandscape(statusBarOrientation_)) {
    meBrwMainFrm_->setHorizontalFrame();
  } else {
    meBrwMainFrm_->setVerticalFrame();
  }
}

void VAzazuzoController::layoutScreen() {
  // A resize or a turn can arrive before loadView has made the root view; there is nothing to size
  // then.
  if (!view_) {
    return;
  }
  view_->setFrame(interfaceFrame(statusBarOrientation_));
  // An observer may drop its own handle, or another's, while it is called.
  std::erase_if(layoutObservers_, [](const auto& entry) { return entry.expired(); });
  // Walking a copy keeps the loop valid if an observer registers another one. An observer whose
  // handle was dropped earlier in the same round fails its lock and is skipped.
  const auto observers = layoutObservers_;
  for (const auto& entry : observers) {
    if (auto observer = entry.lock()) {
      (*observer)();
    }
  }
}

void VAzazuzoController::screenResized() {
  layoutScreen();
}

// The returned handle is what keeps the observer alive, as the list holds only weak pointers. The
// caller must store it, and dropping it ends the observation; expired entries are cleared at the
// next registration or layout.
std::shared_ptr<void> VAzazuzoController::observeScreenLayout(LayoutObserver observer) {
  auto kept = std::make_shared<LayoutObserver>(std::move(observer));
  std::erase_if(layoutObservers_, [](const auto& entry) { return entry.expired(); });
  layoutObservers_.push_back(kept);
  return kept;
}

void VAzazuzoController::focusFrontPage() {
  // Any number of structure changes before the posted task runs leads to a single focus check.
  if (focusPending_) {
    return;
  }
  focusPending_ = true;
  // Views come and go in steps while a window or widget comes to the
  // front; the page that is in front once they are over gets the keyboard.
  host_->mainLoop().post([this, alive = std::weak_ptr<bool>(alive_)] {
    // The task can outlive the controller. alive_ is destroyed with it, so the expired pointer
    // stops the task before it touches a member.
    if (alive.expired()) {
      return;
    }
    focusPending_ = false;
    VAzazuzoView* front = frontView();
    platform::WebView* page = front != nullptr ? &front->webView() : nullptr;
    // Focus is taken only when a different page has come to the front, so changes elsewhere in the
    // tree do not make the same page take it again.
    if (page == nullptr || page == focusedPage_) {
      return;
    }
    focusedPage_ = page;
    page->takeKeyboardFocus();
  });
}

// One half of the hand-over from the start picture. If the page is not loaded when the time is up,
// only mSplashFired is set, and the picture stays until splashHandOver finds that mark. If the
// page was ready first, the picture goes here.
void VAzazuzoController::hideSplashScreen() {
  splashTimer_ = {};
  mSplashFired = true;
  if (meBrwMainFrm_ && meBrwMainFrm_->mLoadDone) {
    removeStartView();
  }
}

void VAzazuzoController::splashHandOver() {
  if (mSplashFired) {
    removeStartView();
  }
}

void VAzazuzoController::removeStartView() {
  // The missing start view makes a second call harmless, so onStartPageShown runs once for each
  // start picture.
  if (!mStartView) {
    return;
  }
  devLabel_.reset();
  mStartView.reset();
  if (meBrwMainFrm_) {
    meBrwMainFrm_->setHidden(false);
  }
  // Forgetting the last page makes the front page take the keyboard again, even if it was already
  // given it while the main frame was hidden.
  focusedPage_ = nullptr;
  focusFrontPage();
  if (onStartPageShown) {
    onStartPageShown();
  }
}

VAzazuzoWidgetContainer* VAzazuzoController::brwWidgetContainer() const {
  return meBrwMainFrm_ ? meBrwMainFrm_->meBrwWgtContainer.get() : nullptr;
}

VAzazuzoWindowContainer* VAzazuzoController::aboveWindowContainer() const {
  VAzazuzoWidgetContainer* widgets = brwWidgetContainer();
  return widgets != nullptr ? widgets->aboveWindowContainer() : nullptr;
}

// Goes from the front widget's container to its front window and that window's main view. Null at
// any stage gives null, which callers must expect.
VAzazuzoView* VAzazuzoController::frontView() const {
  VAzazuzoWindowContainer* container = aboveWindowContainer();
  VAzazuzoWindow* window = container != nullptr ? container->aboveWindow() : nullptr;
  return window != nullptr ? window->meBrwView.get() : nullptr;
}

void VAzazuzoController::stopAllPages() {
  meBrw_->stopAllNetService();
}

bool VAzazuzoController::shouldAutorotateToInterfaceOrientation(int orientation) const {
  VAzazuzoWindowContainer* container = aboveWindowContainer();
  if (container == nullptr) {
    return false;
  }
  // A turn is refused while the keyboard has moved the front window's bottom view, while rotation
  // is locked, or while a notice strip is showing. Only then is the front widget's own mask asked.
  if (VAzazuzoWindow* above = container->aboveWindow();
      above != nullptr && above->meBottomSlibingBrwView &&
      (above->meBottomSlibingBrwView->mFlag & kViewFlagKeyboardMovedToo) != 0) {
    return false;
  }
  if (rotationLocked()) {
    return false;
  }
  if (meBrwMainFrm_ && meBrwMainFrm_->mSBWndVisible) {
    return false;
  }
  const int bit = orientationBit(orientation);
  return bit != 0 && container->mwWgt && (container->mwWgt->orientation & bit) != 0;
}

void VAzazuzoController::willRotateToInterfaceOrientation(int orientation) {
  VAzazuzoWindowContainer* container = aboveWindowContainer();
  const int bit = orientationBit(orientation);
  if (container == nullptr || !container->mwWgt || bit == 0 ||
      (container->mwWgt->orientation & bit) == 0 || !meBrwMainFrm_) {
    return;
  }
  // Called before statusBarOrientation_ changes, so the main frame has its new shape by the time
  // layoutScreen sizes the root view.
  if (isLandscape(orientation)) {
    meBrwMainFrm_->setHorizontalFrame();
  } else {
    meBrwMainFrm_->setVerticalFrame();
  }
}

void VAzazuzoController::didRotateFromInterfaceOrientation() {
  VAzazuzoWindowContainer* container = aboveWindowContainer();
  // The page receives the mask bit, not the orientation number: after a turn to orientation 3 the
  // script is called with 8.
  const int bit = orientationBit(deviceOrientation_);
  if (container == nullptr || !container->mwWgt || bit == 0 ||
      (container->mwWgt->orientation & bit) == 0) {
    return;
  }
  VAzazuzoWindow* above = container->aboveWindow();
  if (above != nullptr && above->meBrwView) {
    above->meBrwView->evaluateScript(
        "if(zodDevice.onOrientationChange!=null){zodDevice.onOrientationChange(" +
        std::to_string(bit) + ");}");
  }
}

std::shared_ptr<void> VAzazuzoController::observeDeviceOrientation(OrientationObserver observer) {
  auto kept = std::make_shared<OrientationObserver>(std::move(observer));
  std::erase_if(orientationObservers_, [](const auto& entry) { return entry.expired(); });
  orientationObservers_.push_back(kept);
  return kept;
}

void VAzazuzoController::deviceOrientationChanged(int orientation) {
  // Stored before the observers run, so one that asks for the screen's frame already gets the new
  // shape.
  deviceOrientation_ = orientation;
  // An observer may drop its own handle, or another's, while it is called.
  const auto observers = orientationObservers_;
  for (const auto& entry : observers) {
    if (auto observer = entry.lock()) {
      (*observer)(orientation);
    }
  }
  if (orientation == statusBarOrientation_ ||
      !shouldAutorotateToInterfaceOrientation(orientation)) {
    // The interface stays as it is, inside the new screen.
    layoutScreen();
    return;
  }
  // The order matters: the main frame turns first, then the stored orientation changes, because
  // layoutScreen reads it, and the page hears of the turn only once the new layout stands.
  willRotateToInterfaceOrientation(orientation);
  statusBarOrientation_ = orientation;
  layoutScreen();
  didRotateFromInterfaceOrientation();
}

WidgetPtr VAzazuzoController::widgetOfView(const VAzazuzoView& view) const {
  // A view without a window, or whose window has no container, counts as belonging to the main
  // widget.
  if (view.meBrwWnd != nullptr) {
    if (VAzazuzoWindowContainer* container = view.meBrwWnd->windowContainer()) {
      return container->mwWgt;
    }
  }
  return mwWgtMgr_ != nullptr ? mwWgtMgr_->mainWidget() : nullptr;
}

bool VAzazuzoController::finishOpeningWindow(VAzazuzoWindow* window) {
  // Returns true only for the call that ends the opening. Both the window's mark and the
  // engine-wide flag are cleared, so a repeated call returns false and changes nothing.
  if (window == nullptr || (window->mFlag & kWndFlagOpening) == 0) {
    return false;
  }
  window->mFlag &= ~kWndFlagOpening;
  meBrw().clearFlag(kBrwFlagOpeningWindow);
  return true;
}

platform::PolicyDecision VAzazuzoController::keepProtectedHistory(
    BridgeView& bridgeView, const platform::NavigationRequest& request) {
  // Every page view of the engine is a browser view.
  auto* page = dynamic_cast<VAzazuzoView*>(&bridgeView);
  if (page == nullptr) {
    return platform::PolicyDecision::Allow;
  }
  VAzazuzoView& view = *page;
  const WidgetPtr widget = widgetOfView(view);
  // Every path allows the navigation; this function only records history, and only for widgets
  // with this setting and views that have a window.
  if (!widget || widget->obfuscation != 1 || view.meBrwWnd == nullptr) {
    return platform::PolicyDecision::Allow;
  }
  const auto current = view.meBrwWnd->curHisEntry();
  // Loading the current entry's address again, as a reload does, adds no duplicate entry.
  if (current && current->mUrl == request.url) {
    return platform::PolicyDecision::Allow;
  }
  view.meBrwWnd->addHisEntry(VAzazuzoHistoryEntry(request.url, false));
  return platform::PolicyDecision::Allow;
}

void VAzazuzoController::getHideEnterStatus(const std::optional<int>& showSpaceTag) {
  // An absent tag returns before observesComponentStatus_ is cleared, so a later report with a
  // value still counts.
  if (BUtility::isDevMode() || !observesComponentStatus_ || !showSpaceTag) {
    return;
  }
  if (mwWgtMgr_ != nullptr) {
    if (WidgetPtr mainWgt = mwWgtMgr_->mainWidget()) {
      mainWgt->showMySpace = *showSpaceTag;
    }
  }
  if (meBrwMainFrm_ && meBrwMainFrm_->meBrwToolBar) {
    // Bit 0x1 alone decides about the toolbar: a tag of 3 shows it and a tag of 2 hides it, while
    // the whole value is kept in the main widget.
    meBrwMainFrm_->meBrwToolBar->setHidden((*showSpaceTag & 0x1) == 0);
  }
  // Only the first report counts.
  observesComponentStatus_ = false;
}

void VAzazuzoController::didReceiveMemoryWarning() {
  BUtility::writeLog("Vazazuzo controller receive memory warning");
}

}  // namespace corvane
