/*
 * Builds the widget container and, when allowed, the tool bar, and passes page-load events from
 * the views on to the controller and the container. A finished or failed load helps end the splash
 * before the container hears of it. The advertisement runs as a loop of two one-shot timers:
 * displayDone hides the view and starts the pause, and intervalDone shows it again and restarts
 * the display time. Both durations, mAdType and the view are shared state that must be set before
 * the loop starts.
 */
#include "browser/VAzazuzoMainFrame.h"

#include <algorithm>

#include "base/BUtility.h"
#include "browser/BStatusBarWindow.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoToolBar.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "platform/Platform.h"
#include "widget/WWidgetMgr.h"

namespace corvane {

namespace {

// The tool bar's place on a screen of `size`: at its right edge, at a
// fixed share of its height (on a 320 × 480 phone (287, 379.2), turned
// (447, 252.8); on a 768 × 1024 tablet (702, 706.56), turned (958, 529.92)).
platform::Rect toolBarFrame(bool tablet, const platform::Rect& screen) {
  const double side = tablet ? 66 : 33;
  const double sharePercent = tablet ? 69 : 79;
  return {screen.width - side, screen.height * sharePercent / 100, side, side};
}

bool isTablet(VAzazuzoController* ctrler) {
  return ctrler != nullptr &&
         ctrler->services().platform->deviceProfile().idiom == platform::DeviceIdiom::Tablet;
}

WidgetPtr mainWidgetOf(VAzazuzoController* ctrler) {
  return ctrler != nullptr && ctrler->mwWgtMgr() != nullptr ? ctrler->mwWgtMgr()->mainWidget()
                                                            : nullptr;
}

}  // namespace

VAzazuzoMainFrame::VAzazuzoMainFrame(BViewHost& host, const platform::Rect& frame,
                                     VAzazuzoController* ctrler)
    : BViewNode(host), meBrwCtrler(ctrler) {
  setResizing(Resizing::FillsSuperview);
  // The frame comes before the children, because the container takes its size from bounds().
  setFrame(frame);
  mNotifyArray.reserve(1);
  const WidgetPtr mainWgt = mainWidgetOf(ctrler);
  meBrwWgtContainer = std::make_unique<VAzazuzoWidgetContainer>(host, bounds(), ctrler, mainWgt);
  addSubview(*meBrwWgtContainer);
  // Without development mode or the main widget's space status there is no tool bar, so
  // meBrwToolBar may stay null for good and its users test it.
  if (BUtility::isDevMode() || (mainWgt && mainWgt->getMySpaceStatus())) {
    meBrwToolBar = std::make_unique<VAzazuzoToolBar>(
        host, toolBarFrame(isTablet(ctrler), ctrler != nullptr ? ctrler->interfaceFrame(1) : frame),
        ctrler);
    addSubview(*meBrwToolBar);
  }
}

VAzazuzoMainFrame::~VAzazuzoMainFrame() {
  // The timer callbacks capture this object, so running timers are stopped before the views they
  // touch are destroyed.
  invalidateAdTimers();
  meAdBrwView.reset();
  meBrwToolBar.reset();
  meBrwWgtContainer.reset();
}

void VAzazuzoMainFrame::notifyLoadPageStartOfBrwView(VAzazuzoView&) {
  if (meBrwCtrler != nullptr) {
    meBrwCtrler->networkActivityIndicatorVisible = true;
  }
}

void VAzazuzoMainFrame::notifyLoadPageFinishOfBrwView(VAzazuzoView& view) {
  if (meBrwCtrler == nullptr) {
    return;
  }
  meBrwCtrler->networkActivityIndicatorVisible = false;
  // Pages of other view types stop here: they switch off the activity indicator but neither end
  // the splash nor reach the container.
  if (view.mType != kViewMain) {
    return;
  }
  meBrwCtrler->splashHandOver();
  mLoadDone = true;
  VAzazuzoWindow* window = view.meBrwWnd;
  // finishOpeningWindow stands first because it also clears the opening marks, which must happen
  // whatever the other two tests say. The container is told when the window was being opened, when
  // a widget is starting, or when the window has mOAuthWndName set.
  if (!meBrwCtrler->finishOpeningWindow(window) &&
      !meBrwCtrler->meBrw().hasFlag(kBrwFlagStartingWidget) &&
      (window == nullptr || !window->mOAuthWndName)) {
    // Later loads inside a window already shown stay inside it.
    return;
  }
  if (meBrwWgtContainer) {
    meBrwWgtContainer->notifyLoadPageFinishOfBrwView(view);
  }
}

void VAzazuzoMainFrame::notifyLoadPageErrorOfBrwView(VAzazuzoView& view) {
  if (meBrwCtrler == nullptr) {
    return;
  }
  meBrwCtrler->splashHandOver();
  mLoadDone = true;
  meBrwCtrler->networkActivityIndicatorVisible = false;
  if (meBrwWgtContainer) {
    meBrwWgtContainer->notifyLoadPageErrorOfBrwView(view);
  }
}

void VAzazuzoMainFrame::setVerticalFrame() {
  if (meBrwToolBar && meBrwCtrler != nullptr) {
    // Only the size of the interface frame matters, since toolBarFrame ignores its origin.
    meBrwToolBar->setFrame(toolBarFrame(isTablet(meBrwCtrler), meBrwCtrler->interfaceFrame(1)));
  }
}

void VAzazuzoMainFrame::setHorizontalFrame() {
  if (meBrwToolBar && meBrwCtrler != nullptr) {
    meBrwToolBar->setFrame(toolBarFrame(isTablet(meBrwCtrler), meBrwCtrler->interfaceFrame(3)));
  }
}

void VAzazuzoMainFrame::updateAdStatus(const std::optional<int>& openAdStatus) {
  if (!openAdStatus) {
    return;
  }
  if (WidgetPtr mainWgt = mainWidgetOf(meBrwCtrler)) {
    // intervalDone reads this value: anything but 1 ends the loop at the end of the next pause,
    // while an advertisement already showing stays until its time is over.
    mainWgt->openAdStatus = *openAdStatus;
  }
}

void VAzazuzoMainFrame::invalidateAdTimers() {
  // Each duration is zeroed only together with its own running timer, so the time of an idle timer
  // keeps its value.
  if (mAdDisplayTimer.active()) {
    mAdDisplayTimer.reset();
    mAdDisplayTime = 0;
  }
  if (mAdIntervalTimer.active()) {
    mAdIntervalTimer.reset();
    mAdIntervalTime = 0;
  }
}

void VAzazuzoMainFrame::scheduleAdDisplay() {
  // This only starts the countdown and does not unhide the view; intervalDone does that itself
  // before calling here.
  mAdDisplayTimer = host().mainLoop().addTimer(
      std::chrono::seconds(mAdDisplayTime), platform::TimerRepeat::Once, [this] { displayDone(); });
}

void VAzazuzoMainFrame::displayDone() {
  // The spent handle is emptied first, so that hasAdDisplayTimer is false during the pause. With a
  // display time of 5 and an interval of 30, the view hides at 5 s, returns at 35 s and hides
  // again at 40 s.
  mAdDisplayTimer = {};
  if (!meAdBrwView) {
    return;
  }
  meAdBrwView->setHidden(true);
  mAdIntervalTimer =
      host().mainLoop().addTimer(std::chrono::seconds(mAdIntervalTime), platform::TimerRepeat::Once,
                                 [this] { intervalDone(); });
}

void VAzazuzoMainFrame::intervalDone() {
  mAdIntervalTimer = {};
  WidgetPtr mainWgt = mainWidgetOf(meBrwCtrler);
  if (!meAdBrwView || !mainWgt || mainWgt->openAdStatus != 1) {
    return;
  }
  meAdBrwView->setHidden(false);
  scheduleAdDisplay();
}

void VAzazuzoMainFrame::setAdBrwView(std::unique_ptr<VAzazuzoView> view) {
  meAdBrwView = std::move(view);
  // The placement follows mAdType as it is now, so the type has to be set before the view.
  layoutSubviews();
}

void VAzazuzoMainFrame::layoutSubviews() {
  const platform::Rect f = frame();
  // The screen took a new size: the tool bar keeps its place unless that
  // is now off the screen, and the notice strip spans the new width.
  if (meBrwToolBar) {
    const platform::Rect bar = meBrwToolBar->frame();
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. A
    // 33-wide bar at (447, 252.8) on a frame now 320 × 480 moves to x 287 and keeps its y.
    const double x = std::clamp(bar.x, 0.0, std::max(0.0, f.width - bar.width));
    const double y = std::clamp(bar.y, 0.0, std::max(0.0, f.height - bar.height));
    if (x != bar.x || y != bar.y) {
      meBrwToolBar->setFrame({x, y, bar.width, bar.height});
    }
  }
  if (mSBWnd) {
    const platform::Rect strip = mSBWnd->frame();
    mSBWnd->setFrame({f.x, f.y, f.width, strip.height});
  }
  if (!meAdBrwView) {
    return;
  }
  // On a phone frame 480 high the bottom strip starts at 430. An unknown mAdType leaves the view's
  // frame as it was.
  const double h = isTablet(meBrwCtrler) ? 90 : 50;
  switch (mAdType) {
    case kAdTop:
      meAdBrwView->setFrame({0, 0, f.width, h});
      break;
    case kAdWholeFrame:
      meAdBrwView->setFrame(bounds());
      break;
    case kAdBottom:
      meAdBrwView->setFrame({0, f.height - h, f.width, h});
      break;
    default:
      break;
  }
}

}  // namespace corvane
