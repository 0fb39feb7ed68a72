/*
 * Passes page events from the views to the main frame, starts the main widget's first page, and
 * stops the network work of all pages. It holds no pages itself and reaches them through the
 * controller on each call. Since the main frame may not exist yet or may already be gone, each
 * step down the chain is checked and a missing link ends the call quietly.
 */
#include "browser/VAzazuzo.h"

#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoMainFrame.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"
#include "browser/VAzazuzoWindowContainer.h"

namespace corvane {

void VAzazuzo::start(const WidgetPtr& mainWgt) {
  VAzazuzoWidgetContainer* widgets =
      meBrwCtrler != nullptr ? meBrwCtrler->brwWidgetContainer() : nullptr;
  if (widgets == nullptr || widgets->meRootBrwWndContainer == nullptr || !mainWgt) {
    return;
  }
  VAzazuzoWindow* root = widgets->meRootBrwWndContainer->meRootBrwWnd;
  if (root != nullptr && root->meBrwView) {
    // The mark is set before loading, so it is already in place when the load begins.
    root->meBrwView->markAsStartPage();
    root->meBrwView->loadWidgetWithQuery(std::nullopt);
  }
}

void VAzazuzo::notifyLoadPageStartOfBrwView(VAzazuzoView& view) {
  // The test is a range over the view types, so it relies on the enum's order: a type numbered
  // outside kViewMain to kViewAd is ignored.
  if (view.mType < kViewMain || view.mType > kViewAd || meBrwCtrler == nullptr) {
    return;
  }
  if (VAzazuzoMainFrame* frame = meBrwCtrler->meBrwMainFrm()) {
    frame->notifyLoadPageStartOfBrwView(view);
  }
}

void VAzazuzo::notifyLoadPageFinishOfBrwView(VAzazuzoView& view) {
  if (view.mType < kViewMain || view.mType > kViewAd || meBrwCtrler == nullptr) {
    return;
  }
  if (VAzazuzoMainFrame* frame = meBrwCtrler->meBrwMainFrm()) {
    frame->notifyLoadPageFinishOfBrwView(view);
  }
}

void VAzazuzo::notifyLoadPageErrorOfBrwView(VAzazuzoView& view) {
  // Narrower than the start and finish reports: a failure in a view of another type is not passed
  // on.
  if (view.mType != kViewMain || meBrwCtrler == nullptr) {
    return;
  }
  if (VAzazuzoMainFrame* frame = meBrwCtrler->meBrwMainFrm()) {
    frame->notifyLoadPageErrorOfBrwView(view);
  }
}

void VAzazuzo::stopAllNetService() {
  VAzazuzoMainFrame* frame = meBrwCtrler != nullptr ? meBrwCtrler->meBrwMainFrm() : nullptr;
  if (frame == nullptr) {
    return;
  }
  if (frame->meAdBrwView) {
    frame->meAdBrwView->stopAllNetService();
  }
  if (!frame->meBrwWgtContainer) {
    return;
  }
  // Walks every window of every widget's container, hidden or not. The main view and both sibling
  // views of a window are optional and are checked one by one; the ad view belongs to the main
  // frame and was handled above.
  for (auto& [appId, container] : frame->meBrwWgtContainer->mBrwWndContainerDict) {
    for (auto& [name, window] : container->mBrwWndDict) {
      if (window->meBrwView) {
        window->meBrwView->stopAllNetService();
      }
      if (window->meTopSlibingBrwView) {
        window->meTopSlibingBrwView->stopAllNetService();
      }
      if (window->meBottomSlibingBrwView) {
        window->meBottomSlibingBrwView->stopAllNetService();
      }
      for (auto& [popName, popover] : window->mPopoverBrwViewDict) {
        popover->stopAllNetService();
      }
    }
  }
}

}  // namespace corvane
