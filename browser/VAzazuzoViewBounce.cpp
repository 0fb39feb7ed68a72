// Pull-to-refresh of a page view: the page's scroll view reports where it
// stands (platform::WebView::onScroll; on GTK a helper script in the page
// measures the scroll position and content height and emulates the pull
// past the edges), and the view turns that into the bounce events of the
// page, the bounce views' statuses and the gap held open while loading.
#include <algorithm>
#include <string>

#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoViewBounceView.h"

namespace corvane {

namespace {

constexpr double kThreshold = 65;
constexpr double kLoadingGap = 60;
constexpr double kGapSeconds = 0.2;

bool isVisible(const VAzazuzoViewBounceView* view) {
  return view != nullptr && !view->hidden();
}

}  // namespace

VAzazuzoViewBounceView* VAzazuzoView::bounceView(int edge) const {
  return edge == kBounceTop ? mTopBounceView.get() : mBottomBounceView.get();
}

// The page is told 0 for a pull short of the threshold, 1 beyond it and 2 for loading. The
// BounceStatus numbers differ: there pull is 1 and release 0, and mTopBounceState and
// mBottomBounceState follow those.
void VAzazuzoView::sendBounceState(int edge, int state) {
  evaluateScript("if(zodWindow.onBounceStateChange!=null){zodWindow.onBounceStateChange(" +
                 std::to_string(edge) + "," + std::to_string(state) + ");}");
}

// Turns a position in the content into one on screen. In a 600 high view the top strip has
// contentY -600; at offset -65 it lands at y -535, so its lowest 65 show in the gap.
void VAzazuzoView::placeBounceViews() {
  for (VAzazuzoViewBounceView* view : {mTopBounceView.get(), mBottomBounceView.get()}) {
    if (view != nullptr) {
      platform::Rect at = view->frame();
      at.y = view->contentY - scroll_.offset;
      view->setFrame(at);
    }
  }
}

// While the user drags, pull and release are reported for an edge that is not loading; for a
// loading edge the gap is kept open instead. scroll_ is stored first because placeBounceViews and
// bounceViewStartLoadWithType read the offset from it.
void VAzazuzoView::scrollViewDidScroll(const platform::ScrollState& state) {
  scroll_ = state;
  const double offset = state.offset;
  const double viewHeight = frame().height > 0 ? frame().height : state.viewHeight;
  // Offset that lies one threshold past the content's end: content 1000 in a 600 high view gives
  // 1000 + 65 - 600 = 465, where ordinary scrolling ends at 400.
  const double bottomThreshold = state.contentHeight + kThreshold - viewHeight;

  if ((mFlag & kViewFlagTopBounceEvents) != 0 && state.dragging &&
      (mFlag & kViewFlagTopBounceLoading) == 0) {
    if (-kThreshold < offset && offset < 0) {
      if (isVisible(mTopBounceView.get())) {
        mTopBounceView->setStatus(kBouncePull);
      }
      // The page hears only of changes: dragging from -10 to -20 sends nothing new, while easing
      // back from -70 to -50 sends 0 again. At exactly -65 neither branch runs and the last state
      // stands.
      if (mTopBounceState != 1) {
        mTopBounceState = 1;
        sendBounceState(kBounceTop, 0);
      }
    } else if (offset < -kThreshold) {
      if (isVisible(mTopBounceView.get())) {
        mTopBounceView->setStatus(kBounceRelease);
      }
      if (mTopBounceState != 0) {
        mTopBounceState = 0;
        sendBounceState(kBounceTop, 1);
      }
    }
  }
  if ((mFlag & kViewFlagBottomBounceEvents) != 0 && state.dragging &&
      (mFlag & kViewFlagBottomBounceLoading) == 0) {
    if (0 < offset && offset < bottomThreshold) {
      if (isVisible(mBottomBounceView.get())) {
        mBottomBounceView->setStatus(kBouncePull);
      }
      if (mBottomBounceState != 1) {
        mBottomBounceState = 1;
        sendBounceState(kBounceBottom, 0);
      }
    } else if (offset > bottomThreshold) {
      if (isVisible(mBottomBounceView.get())) {
        mBottomBounceView->setStatus(kBounceRelease);
      }
      if (mBottomBounceState != 0) {
        mBottomBounceState = 0;
        sendBounceState(kBounceBottom, 1);
      }
    }
  }
  if ((mFlag & kViewFlagTopBounceLoading) != 0) {
    bounceViewStartLoadWithType(kBounceTop);
    // Without a bounce view bounceViewStartLoadWithType returns early, so this call is what opens
    // the gap in that case.
    if (offset < 0 && (mTopBounceView == nullptr || isVisible(mTopBounceView.get()))) {
      webView_->setContentInset(kLoadingGap, 0, 0);
    }
  }
  if ((mFlag & kViewFlagBottomBounceLoading) != 0) {
    bounceViewStartLoadWithType(kBounceBottom);
    if (offset > 0 && (mBottomBounceView == nullptr || isVisible(mBottomBounceView.get()))) {
      webView_->setContentInset(0, kLoadingGap, 0);
    }
  }
  // The bottom view stays just below the content as the page grows.
  if (mBottomBounceView) {
    mBottomBounceView->contentY = state.contentHeight;
  }
  placeBounceViews();
}

// A drag let go at or past the threshold starts loading. The flag holds back a second report until
// bounceViewFinishLoadWithType clears it. The gap is not opened here: the next scroll report sees
// the flag and does that.
void VAzazuzoView::scrollViewDidEndDragging(const platform::ScrollState& state) {
  scroll_ = state;
  const double offset = state.offset;
  const double viewHeight = frame().height > 0 ? frame().height : state.viewHeight;
  const double bottomThreshold = state.contentHeight + kThreshold - viewHeight;
  if ((mFlag & kViewFlagTopBounceEvents) != 0 && offset <= -kThreshold &&
      (mFlag & kViewFlagTopBounceLoading) == 0) {
    mFlag |= kViewFlagTopBounceLoading;
    mTopBounceState = 2;
    sendBounceState(kBounceTop, 2);
  }
  if ((mFlag & kViewFlagBottomBounceEvents) != 0 && offset >= bottomThreshold &&
      (mFlag & kViewFlagBottomBounceLoading) == 0) {
    mFlag |= kViewFlagBottomBounceLoading;
    mBottomBounceState = 2;
    sendBounceState(kBounceBottom, 2);
  }
}

// Acts only while the page stands on that edge's side of offset 0. It leaves the loading flag
// alone, so scrollViewDidScroll can call it on each report.
void VAzazuzoView::bounceViewStartLoadWithType(int edge) {
  VAzazuzoViewBounceView* view = bounceView(edge);
  if (view == nullptr) {
    return;
  }
  if (edge == kBounceTop && scroll_.offset < 0) {
    view->setStatus(kBounceLoading);
    webView_->setContentInset(kLoadingGap, 0, kGapSeconds);
  } else if (edge == kBounceBottom && scroll_.offset > 0) {
    view->setStatus(kBounceLoading);
    webView_->setContentInset(0, kLoadingGap, kGapSeconds);
  }
}

void VAzazuzoView::bounceViewFinishLoadWithType(int edge) {
  if (edge != kBounceTop && edge != kBounceBottom) {
    return;
  }
  // Clearing the flag lets drags be reported again. After a load begun by a drag the stored state
  // is still 2, which differs from both 0 and 1, so the next pull or release reaches the page.
  mFlag &= ~(edge == kBounceTop ? kViewFlagTopBounceLoading : kViewFlagBottomBounceLoading);
  VAzazuzoViewBounceView* view = bounceView(edge);
  if (isVisible(view)) {
    view->setStatus(kBouncePull);
    webView_->setContentInset(0, 0, kGapSeconds);
  } else {
    webView_->setContentInset(0, 0, 0);
  }
}

// An edge has at most one view. Asking for it again only unhides it; a new colour or new flags
// take effect only after removeBounceViews has dropped the old view.
void VAzazuzoView::showBounceView(int edge, const std::array<std::uint8_t, 4>& color, int flags) {
  if ((mType != kViewMain && mType != kViewPopover) ||
      (edge != kBounceTop && edge != kBounceBottom)) {
    return;
  }
  auto& slot = edge == kBounceTop ? mTopBounceView : mBottomBounceView;
  const double width = frame().width;
  const double height = frame().height;
  if (slot) {
    if (slot->hidden()) {
      if (edge == kBounceBottom) {
        // A page shorter than the view counts as filling it: content 300 in a 600 high view gives
        // contentY 600, so at offset 0 the strip starts just below the visible area.
        slot->contentY = std::max(scroll_.contentHeight, height);
        slot->setFrame({0, 0, width, height});
      }
      slot->setHidden(false);
      placeBounceViews();
    }
    return;
  }
  const auto content = (flags & 0x1) != 0 ? VAzazuzoViewBounceView::Content::Full
                                          : VAzazuzoViewBounceView::Content::Plain;
  slot = std::make_unique<VAzazuzoViewBounceView>(host(), platform::Rect{0, 0, width, height}, edge,
                                                  content, color);
  slot->setResizing(Resizing::Fixed);
  // Before the page reported its height it is taken to fill the view.
  slot->contentY = edge == kBounceTop ? -height : std::max(scroll_.contentHeight, height);
  addSubview(*slot);
  placeBounceViews();
}

void VAzazuzoView::hiddenBounceView(int edge) {
  if ((mType != kViewMain && mType != kViewPopover) ||
      (edge != kBounceTop && edge != kBounceBottom)) {
    return;
  }
  if (VAzazuzoViewBounceView* view = bounceView(edge)) {
    view->setHidden(true);
  }
}

void VAzazuzoView::removeBounceViews() {
  mTopBounceView.reset();
  mBottomBounceView.reset();
}

}  // namespace corvane
