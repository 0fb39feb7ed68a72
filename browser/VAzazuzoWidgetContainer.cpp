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
  meRootBrwWndContainer = root.get();
  mBrwWndContainerDict[appId] = std::move(root);
  addSubview(*meRootBrwWndContainer);
}

VAzazuzoWidgetContainer::~VAzazuzoWidgetContainer() {
  destroying_ = true;
  retired_.clear();
  meRootBrwWndContainer = nullptr;
  mBrwWndContainerDict.clear();
  mReUseBrwViewArray.clear();
}

std::unique_ptr<VAzazuzoView> VAzazuzoWidgetContainer::popReuseBrwView() {
  if (mReUseBrwViewArray.empty()) {
    prepareSpareView();
    return nullptr;
  }
  std::unique_ptr<VAzazuzoView> view = std::move(mReUseBrwViewArray.front());
  mReUseBrwViewArray.pop_front();
  prepareSpareView();
  return view;
}

void VAzazuzoWidgetContainer::prepareSpareView() {
  if (sparePending_ || destroying_ || meBrwCtrler == nullptr || !mReUseBrwViewArray.empty()) {
    return;
  }
  sparePending_ = true;
  host().mainLoop().post([self = std::weak_ptr<VAzazuzoWidgetContainer*>(self_)] {
    auto container = self.lock();
    if (!container) {
      return;
    }
    VAzazuzoWidgetContainer& widgets = **container;
    widgets.sparePending_ = false;
    if (widgets.destroying_ || !widgets.mReUseBrwViewArray.empty()) {
      return;
    }
    auto view = std::make_unique<VAzazuzoView>(widgets.meBrwCtrler->services(), kViewMain);
    view->warmUp();
    widgets.mReUseBrwViewArray.push_back(std::move(view));
  });
}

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
  VAzazuzoWindowContainer* top = aboveWindowContainer();
  VAzazuzoWindowContainer* container = window != nullptr ? window->windowContainer() : nullptr;
  if (container == nullptr) {
    container = top;
  }
  if (container == nullptr) {
    return;
  }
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
  if (meBrwCtrler != nullptr) {
    meBrwCtrler->finishOpeningWindow(window);
  }
}

}  // namespace corvane
