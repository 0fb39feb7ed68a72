/*
 * Holds the window container of each running widget and brings a started widget's container on
 * screen when its first page has loaded. It also supplies page views: a new window takes one with
 * popReuseBrwView, and a window that goes hands its views back through pushReuseBrwView. When the
 * pool is empty, a timer prepares a spare, which waits in warming_ until its empty page is ready.
 * The root container sits in the same map as the others, but replacing and removing leave it
 * alone.
 */
#include "browser/VAzazuzoWidgetContainer.h"

#include <algorithm>

#include "browser/BAnimition.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoToolBar.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"

namespace corvane {

VAzazuzoWidgetContainer::VAzazuzoWidgetContainer(BViewHost& host, const platform::Rect& frame,
                                                 VAzazuzoController* ctrler, WidgetPtr mainWgt)
    : BViewNode(host), meBrwCtrler(ctrler) {
  setResizing(Resizing::FillsSuperview);
  setFrame(frame);
  const std::string appId = mainWgt && mainWgt->appId ? *mainWgt->appId : std::string();
  auto root = std::make_unique<VAzazuzoWindowContainer>(host, frame, ctrler, mainWgt);
  // The map owns the root container; this raw pointer, taken before the move, is what the other
  // methods compare with to recognise it.
  meRootBrwWndContainer = root.get();
  mBrwWndContainerDict[appId] = std::move(root);
  addSubview(*meRootBrwWndContainer);
}

VAzazuzoWidgetContainer::~VAzazuzoWidgetContainer() {
  // Set before anything is freed: windows destroyed below may hand their views back, and
  // pushReuseBrwView must not refill a pool that is going away.
  destroying_ = true;
  retired_.clear();
  meRootBrwWndContainer = nullptr;
  mBrwWndContainerDict.clear();
  mReUseBrwViewArray.clear();
  spare_.reset();
  warming_.reset();
}

// Null is a normal result, for instance while the spare is still warming; VAzazuzoWindow then
// makes a view itself. Each take also arranges for a new spare if the pool has run empty.
std::unique_ptr<VAzazuzoView> VAzazuzoWidgetContainer::popReuseBrwView() {
  std::unique_ptr<VAzazuzoView> view;
  if (!mReUseBrwViewArray.empty()) {
    view = std::move(mReUseBrwViewArray.front());
    mReUseBrwViewArray.pop_front();
  } else {
    view = std::move(spare_);
  }
  prepareSpareView();
  return view;
}

void VAzazuzoWidgetContainer::prepareSpareView() {
  // At most one spare is ready, loading or scheduled at a time, and none is made while the pool
  // still holds a view.
  if (spare_ || warming_ || spareTimer_.active() || destroying_ || meBrwCtrler == nullptr ||
      !mReUseBrwViewArray.empty()) {
    return;
  }
  // A moment later, so that making it does not hold up the page that has
  // just loaded or the window that has just taken a view.
  spareTimer_ = host().mainLoop().addTimer(kSpareViewDelay, platform::TimerRepeat::Once, [this] {
    spareTimer_ = {};
    if (spare_ || destroying_) {
      return;
    }
    // It is handed out once its empty page is there: a view taken while
    // that page still loads would report the empty page as its new one.
    warming_ = std::make_unique<VAzazuzoView>(meBrwCtrler->services(), kViewMain);
    warming_->warmUp([this] {
      if (warming_ && !spare_) {
        spare_ = std::move(warming_);
      }
    });
  });
}

// A view is detached and reset before it is pooled, so the next window does not get it with its
// old place on screen. With 10 views waiting, an eleventh is destroyed when the parameter goes.
void VAzazuzoWidgetContainer::pushReuseBrwView(std::unique_ptr<VAzazuzoView> view) {
  if (!view || destroying_) {
    return;
  }
  view->removeFromSuperview();
  view->reset();
  if (mReUseBrwViewArray.size() < kReusePoolLimit) {
    mReUseBrwViewArray.push_back(std::move(view));
  }
}

// The last subview is the front one, hence the walk from the end; subviews of other kinds are
// skipped.
VAzazuzoWindowContainer* VAzazuzoWidgetContainer::aboveWindowContainer() const {
  const auto& children = subviews();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (auto* container = dynamic_cast<VAzazuzoWindowContainer*>(*it)) {
      return container;
    }
  }
  return nullptr;
}

VAzazuzoWindowContainer* VAzazuzoWidgetContainer::containerForAppId(
    const std::string& appId) const {
  auto it = mBrwWndContainerDict.find(appId);
  return it == mBrwWndContainerDict.end() ? nullptr : it->second.get();
}

// Callers must go on with the returned reference, not with the container they passed: under the
// root's app id the new one is destroyed and the root returned. Under another id already in use,
// the old container is destroyed.
VAzazuzoWindowContainer& VAzazuzoWidgetContainer::addWindowContainer(
    const std::string& appId, std::unique_ptr<VAzazuzoWindowContainer> container) {
  VAzazuzoWindowContainer& placed = *container;
  auto& slot = mBrwWndContainerDict[appId];
  if (slot.get() == meRootBrwWndContainer && slot) {
    // The main widget's container is never replaced.
    return *slot;
  }
  slot = std::move(container);
  return placed;
}

// Dropping the result destroys the container at once. When the call comes from a page inside it,
// retireWindowContainer is the one to use.
void VAzazuzoWidgetContainer::removeWindowContainer(const std::string& appId) {
  takeWindowContainer(appId);
}

std::unique_ptr<VAzazuzoWindowContainer> VAzazuzoWidgetContainer::takeWindowContainer(
    const std::string& appId) {
  auto it = mBrwWndContainerDict.find(appId);
  if (it == mBrwWndContainerDict.end() || it->second.get() == meRootBrwWndContainer) {
    return nullptr;
  }
  std::unique_ptr<VAzazuzoWindowContainer> gone = std::move(it->second);
  mBrwWndContainerDict.erase(it);
  gone->removeFromSuperview();
  return gone;
}

bool VAzazuzoWidgetContainer::retireWindowContainer(const std::string& appId) {
  std::unique_ptr<VAzazuzoWindowContainer> gone = takeWindowContainer(appId);
  if (!gone) {
    return false;
  }
  retired_.push_back(std::move(gone));
  // The task holds only a weak pointer, so it does nothing if this container has gone by then. The
  // first task to run frees all that have been retired so far; a second one finds the list empty.
  host().mainLoop().post([self = std::weak_ptr<VAzazuzoWidgetContainer*>(self_)] {
    if (auto container = self.lock()) {
      (*container)->retired_.clear();
    }
  });
  return true;
}

bool VAzazuzoWidgetContainer::holdsWindowContainer(const VAzazuzoWindowContainer* container) const {
  return container != nullptr &&
         std::any_of(mBrwWndContainerDict.begin(), mBrwWndContainerDict.end(),
                     [&](const auto& entry) { return entry.second.get() == container; });
}

void VAzazuzoWidgetContainer::notifyLoadPageFinishOfBrwView(VAzazuzoView& view) {
  prepareSpareView();
  VAzazuzoWindow* window = view.meBrwWnd;
  // Read before the new container is added: afterwards the same call would return the new one, and
  // the widget going to the back could not be told.
  VAzazuzoWindowContainer* top = aboveWindowContainer();
  VAzazuzoWindowContainer* container = window != nullptr ? window->windowContainer() : nullptr;
  if (container == nullptr) {
    container = top;
  }
  if (container == nullptr) {
    return;
  }
  // The ordinary case, a page inside the widget already in front. A window not yet placed in a
  // container also comes here, since the front container stands in for it above.
  if (container == top) {
    container->notifyLoadPageFinishOfBrwView(view);
    return;
  }
  // The first page of a widget being started: its container comes in.
  if (container->superview() == this) {
    bringSubviewToFront(*container);
  } else {
    container->setFrame(bounds());
    addSubview(*container);
  }
  BAnimition::bringInAnimated(*container, *this, container->mStartAnimiId,
                              container->mStartAnimiDuration);
  if (top != nullptr) {
    // The page now covered is told state 1 before the newly shown page is told state 0.
    if (VAzazuzoWindow* behind = top->aboveWindow(); behind != nullptr && behind->meBrwView) {
      behind->meBrwView->evaluateScript(
          "if(zodWindow.onStateChange!=null){zodWindow.onStateChange(1);}");
    }
  }
  view.evaluateScript("if(zodWindow.onStateChange!=null){zodWindow.onStateChange(0);}");
  if (meBrwCtrler == nullptr) {
    return;
  }
  if (container != meRootBrwWndContainer && meBrwCtrler->meBrwMainFrm() != nullptr) {
    if (VAzazuzoToolBar* bar = meBrwCtrler->meBrwMainFrm()->meBrwToolBar.get()) {
      bar->showForOtherWidget();
    }
  }
  if (meBrwCtrler->hideStartWidgetLoading) {
    meBrwCtrler->hideStartWidgetLoading(
        0, container->mwWgt && container->mwWgt->appId ? *container->mwWgt->appId : "");
  }
  meBrwCtrler->meBrw().clearFlag(kBrwFlagStartingWidget);
}

void VAzazuzoWidgetContainer::notifyLoadPageErrorOfBrwView(VAzazuzoView& view) {
  VAzazuzoWindow* window = view.meBrwWnd;
  if (window == nullptr) {
    return;
  }
  // A window whose first page fails has not been shown yet, but its
  // container still has to clear its marks and tell a sign-in opener.
  if (VAzazuzoWindowContainer* container = window->ownerContainer()) {
    container->notifyLoadPageErrorOfBrwView(view);
    return;
  }
  // Without an owning container nobody else would end the opening, so the controller is asked to.
  if (meBrwCtrler != nullptr) {
    meBrwCtrler->finishOpeningWindow(window);
  }
}

}  // namespace corvane
