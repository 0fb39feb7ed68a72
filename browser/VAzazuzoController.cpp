#include "browser/VAzazuzoController.h"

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
#include "widget/WWidgetMgr.h"

namespace corvane {

namespace {

// The widget's orientation bit for an interface orientation; 0 for none.
int orientationBit(int orientation) {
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
  return orientation == 3 || orientation == 4;
}

}  // namespace

VAzazuzoController::VAzazuzoController(BrowserServices& services, platform::NativeWindow& window)
    : services_(services), window_(window), meBrw_(std::make_unique<VAzazuzo>(this)) {
  if (!services_.viewHost) {
    services_.viewHost = std::make_shared<BViewHost>(*services_.platform);
  }
  host_ = services_.viewHost;
  services_.platform->onDeviceOrientationChange = [this](int orientation) {
    deviceOrientationChanged(orientation);
  };
}

VAzazuzoController::~VAzazuzoController() {
  services_.platform->onDeviceOrientationChange = nullptr;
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
  const bool tablet =
      BUtility::getDeviceVer(services_.platform->deviceProfile()).starts_with("iPad") ||
      services_.platform->deviceProfile().idiom == platform::DeviceIdiom::Tablet;
  std::optional<std::string> orientation;
  if (services_.bundleInfo) {
    orientation = services_.bundleInfo("UIInterfaceOrientation");
  }
  if (orientation == "UIInterfaceOrientationLandscapeLeft" ||
      orientation == "UIInterfaceOrientationLandscapeRight") {
    return tablet ? "Default-Landscape" : "Default";
  }
  return tablet ? "Default-Portrait" : "Default";
}

void VAzazuzoController::showStartImage() {
  const auto& profile = services_.platform->deviceProfile();
  const platform::Rect screen{0, 0, static_cast<double>(profile.screenWidth),
                              static_cast<double>(profile.screenHeight)};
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
  if (loaded_ || mwWgtMgr_ == nullptr) {
    return;
  }
  loaded_ = true;
  const auto& profile = services_.platform->deviceProfile();
  const platform::Rect screen{0, 0, static_cast<double>(profile.screenWidth),
                              static_cast<double>(profile.screenHeight)};
  view_ = std::make_unique<BViewNode>(*host_);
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
  meBrwMainFrm_->setHidden(true);
  view_->addSubview(*meBrwMainFrm_);
  meBrw_->start(mwWgtMgr_->mainWidget());
}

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
  if (!mStartView) {
    return;
  }
  devLabel_.reset();
  mStartView.reset();
  if (meBrwMainFrm_) {
    meBrwMainFrm_->setHidden(false);
  }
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
  if (isLandscape(orientation)) {
    meBrwMainFrm_->setHorizontalFrame();
  } else {
    meBrwMainFrm_->setVerticalFrame();
  }
}

void VAzazuzoController::didRotateFromInterfaceOrientation() {
  VAzazuzoWindowContainer* container = aboveWindowContainer();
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
  deviceOrientation_ = orientation;
  // An observer may drop its own handle, or another's, while it is called.
  const auto observers = orientationObservers_;
  for (const auto& entry : observers) {
    if (auto observer = entry.lock()) {
      (*observer)(orientation);
    }
  }
  if (!shouldAutorotateToInterfaceOrientation(orientation)) {
    return;
  }
  willRotateToInterfaceOrientation(orientation);
  statusBarOrientation_ = orientation;
  const auto& profile = services_.platform->deviceProfile();
  double width = profile.screenWidth;
  double height = profile.screenHeight;
  if (isLandscape(orientation)) {
    std::swap(width, height);
  }
  if (view_) {
    view_->setFrame({0, 0, width, height});
  }
  didRotateFromInterfaceOrientation();
}

WidgetPtr VAzazuzoController::widgetOfView(const VAzazuzoView& view) const {
  if (view.meBrwWnd != nullptr) {
    if (VAzazuzoWindowContainer* container = view.meBrwWnd->windowContainer()) {
      return container->mwWgt;
    }
  }
  return mwWgtMgr_ != nullptr ? mwWgtMgr_->mainWidget() : nullptr;
}

bool VAzazuzoController::finishOpeningWindow(VAzazuzoWindow* window) {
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
  if (!widget || widget->obfuscation != 1 || view.meBrwWnd == nullptr) {
    return platform::PolicyDecision::Allow;
  }
  const auto current = view.meBrwWnd->curHisEntry();
  if (current && current->mUrl == request.url) {
    return platform::PolicyDecision::Allow;
  }
  view.meBrwWnd->addHisEntry(VAzazuzoHistoryEntry(request.url, false));
  return platform::PolicyDecision::Allow;
}

void VAzazuzoController::getHideEnterStatus(const std::optional<int>& showSpaceTag) {
  if (BUtility::isDevMode() || !observesComponentStatus_ || !showSpaceTag) {
    return;
  }
  if (mwWgtMgr_ != nullptr) {
    if (WidgetPtr mainWgt = mwWgtMgr_->mainWidget()) {
      mainWgt->showMySpace = *showSpaceTag;
    }
  }
  if (meBrwMainFrm_ && meBrwMainFrm_->meBrwToolBar) {
    meBrwMainFrm_->meBrwToolBar->setHidden((*showSpaceTag & 0x1) == 0);
  }
  // Only the first report counts.
  observesComponentStatus_ = false;
}

void VAzazuzoController::didReceiveMemoryWarning() {
  BUtility::writeLog("Vazazuzo controller receive memory warning");
}

}  // namespace corvane
