/*
 * Shows a draggable image button whose tap either closes the front widget or opens the app center.
 * In development mode a tap goes to finishWgt, which removes the front container or asks to quit
 * when that is the main widget. Otherwise it goes to LoadSpace, which asks another widget's page
 * to finish itself, or opens the app center and hides the bar. showForOtherWidget sets the flag
 * that LoadSpace uses to choose, and brings the bar back.
 */
#include "browser/VAzazuzoToolBar.h"

#include "base/BUtility.h"
#include "browser/BAnimition.h"
#include "browser/BrowserServices.h"
#include "browser/ExitConfirmation.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"
#include "platform/Platform.h"
#include "widget/WWidgetMgr.h"

namespace corvane {

namespace {

constexpr std::chrono::milliseconds kTransformDelay{1000};
constexpr double kAppCenterRippleSeconds = 2.0;

bool isLandscape(int orientation) {
  return orientation == 3 || orientation == 4;
}

}  // namespace

VAzazuzoToolBar::VAzazuzoToolBar(BViewHost& host, const platform::Rect& frame,
                                 VAzazuzoController* ctrler)
    : BViewNode(host), eBrwCtrler(ctrler) {
  setFrame(frame);
  // Without a view factory no button is made: barbtn stays null and btnDragged measures the bar
  // itself instead.
  if (platform::ViewFactory* factory = host.factory()) {
    const bool tablet = host.platform().deviceProfile().idiom == platform::DeviceIdiom::Tablet;
    const std::string image = BUtility::getResPath(tablet ? "/img/my_space_entry_icon-72.png"
                                                          : "/img/my_space_entry_icon.png");
    auto button = factory->createImageButton(
        image,
        [this] {
          // The mode is looked up at each tap, not fixed when the button is built.
          if (BUtility::isDevMode()) {
            finishWgt();
          } else {
            LoadSpace();
          }
        },
        [this](double dx, double dy) { btnDragged(dx, dy); });
    barbtn = std::make_unique<BViewNode>(host, std::move(button));
    barbtn->setFrame(bounds());
    addSubview(*barbtn);
  }
}

void VAzazuzoToolBar::btnDragged(double tx, double ty) {
  const platform::Rect f = frame();
  // The screen is the main frame the bar lies on, whatever size the window
  // has been given.
  const auto& profile = host().platform().deviceProfile();
  const platform::Rect screen = superview() != nullptr
                                    ? superview()->bounds()
                                    : platform::Rect{0, 0, static_cast<double>(profile.screenWidth),
                                                     static_cast<double>(profile.screenHeight)};
  const double button = barbtn ? barbtn->frame().width : f.width;
  const double buttonHeight = barbtn ? barbtn->frame().height : f.height;
  // A step that would cross an edge is dropped whole, in both directions, rather than shortened.
  // On a screen 320 wide with a 33-wide button at x 280, a step of 10 gives 290, past the limit of
  // 287, so the bar stays put.
  if (f.x + tx < 0 || f.x + tx > screen.width - button || f.y + ty < 0 ||
      f.y + ty > screen.height - buttonHeight) {
    return;
  }
  setFrame({f.x + tx, f.y + ty, f.width, f.height});
}

void VAzazuzoToolBar::LoadSpace() {
  if (eBrwCtrler == nullptr) {
    return;
  }
  VAzazuzoWidgetContainer* widgets = eBrwCtrler->brwWidgetContainer();
  if (widgets == nullptr) {
    return;
  }
  VAzazuzoWindowContainer* front = widgets->aboveWindowContainer();
  // The flag alone is not enough: when the root container is in front, the tap goes on to the app
  // center. Otherwise the widget is closed by its own page's script, and nothing happens if that
  // page has no view.
  if ((mFlag & kToolBarFlagOtherWidgetInFront) != 0 && front != nullptr &&
      front != widgets->meRootBrwWndContainer) {
    VAzazuzoWindow* above = front->aboveWindow();
    if (above != nullptr && above->meBrwView) {
      above->meBrwView->evaluateScript("zodWidget.finishWidget(\"\")");
    }
    return;
  }
  VAzazuzoWindowContainer* root = widgets->meRootBrwWndContainer;
  // The hook takes the root window's main view by reference, so every link to it is checked first.
  if (root == nullptr || root->meRootBrwWnd == nullptr || !root->meRootBrwWnd->meBrwView) {
    return;
  }
  if (!eBrwCtrler->openAppCenter) {
    // Hiding the button and locking the rotation would leave the user with
    // neither until the next start, so both stay as they are.
    BUtility::writeLog(kAppCenterUnavailable);
    return;
  }
  eBrwCtrler->openAppCenter(*root->meRootBrwWnd->meBrwView);
  // An upright interface is locked at once. A landscape one is unlocked, and transformScreen turns
  // it and locks it after one second.
  if (!isLandscape(eBrwCtrler->statusBarOrientation())) {
    eBrwCtrler->lockRotation();
  } else {
    eBrwCtrler->unlockRotation();
    transformTimer_ = host().mainLoop().addTimer(kTransformDelay, platform::TimerRepeat::Once,
                                                 [this] { transformScreen(); });
  }
  BAnimition::SwapAnimationWithView(*root, 8, kAppCenterRippleSeconds);
  // The bar stays hidden until something shows it again, as showForOtherWidget does.
  setHidden(true);
}

void VAzazuzoToolBar::showForOtherWidget() {
  mFlag |= kToolBarFlagOtherWidgetInFront;
  setHidden(false);
}

void VAzazuzoToolBar::transformScreen() {
  // The orientation is read again because it may have changed during the delay; if the interface
  // is no longer landscape, or no hook is set, nothing is turned or locked here.
  if (eBrwCtrler == nullptr || !isLandscape(eBrwCtrler->statusBarOrientation()) ||
      !eBrwCtrler->forceDeviceOrientation) {
    return;
  }
  eBrwCtrler->forceDeviceOrientation(1);
  // The lock follows the turn, because a locked screen is kept from rotating.
  eBrwCtrler->lockRotation();
}

// Needs a controller; finishWgt has already checked for one when it calls this.
void VAzazuzoToolBar::askToQuit() {
  // Quitting takes the application's own termination path, which tells the
  // front page and empties the temporary folder once.
  askToQuitApplication(host().platform(), eBrwCtrler->services().terminateApplication);
}

void VAzazuzoToolBar::finishWgt() {
  if (eBrwCtrler == nullptr) {
    return;
  }
  VAzazuzoWidgetContainer* widgets = eBrwCtrler->brwWidgetContainer();
  VAzazuzoWindowContainer* front = widgets != nullptr ? widgets->aboveWindowContainer() : nullptr;
  if (front == nullptr) {
    return;
  }
  const WidgetPtr mainWgt =
      eBrwCtrler->mwWgtMgr() != nullptr ? eBrwCtrler->mwWgtMgr()->mainWidget() : nullptr;
  // The main widget counts as in front either through the root container or through a container
  // whose widget has the same appId.
  const bool isMain = front == widgets->meRootBrwWndContainer ||
                      (mainWgt && front->mwWgt && front->mwWgt->appId == mainWgt->appId);
  if (isMain) {
    askToQuit();
    return;
  }
  widgets->removeWindowContainer(front->mwWgt && front->mwWgt->appId ? *front->mwWgt->appId : "");
  // The front container is asked for afresh, since the old pointer names the one just removed. The
  // page now in front hears of the change only if it has defined onStateChange.
  if (VAzazuzoWindowContainer* now = widgets->aboveWindowContainer()) {
    if (VAzazuzoWindow* above = now->aboveWindow(); above != nullptr && above->meBrwView) {
      above->meBrwView->evaluateScript(
          "if(zodWindow.onStateChange!=null){zodWindow.onStateChange(0);}");
    }
  }
}

}  // namespace corvane
