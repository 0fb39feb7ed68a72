/*
 * Keeps the windows of one running widget: windows_ owns them, mBrwWndDict finds them by name, and
 * the order of the subviews says which one is in front. Later windows are added unshown; when the
 * page of one has loaded, the window is brought to the front with an animation, and the pages of
 * the old and the new front window are told by script. Closing flags the window first, plays a
 * transition and destroys the window at its end. A failed load is passed to the window, and for
 * the root of a container not yet on the screen it can also end the start of the widget.
 */
#include "browser/VAzazuzoWindowContainer.h"

#include <algorithm>

#include "base/BUtility.h"
#include "browser/BAnimition.h"
#include "browser/VAzazuzo.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindow.h"

namespace corvane {

VAzazuzoWindowContainer::VAzazuzoWindowContainer(BViewHost& host, const platform::Rect& frame,
                                                 VAzazuzoController* ctrler, WidgetPtr widget)
    : BViewNode(host), meBrwCtrler(ctrler), mwWgt(std::move(widget)) {
  setResizing(Resizing::FillsSuperview);
  setFrame(frame);
  auto root = std::make_unique<VAzazuzoWindow>(host, frame, ctrler, mwWgt, "root");
  // Unlike later windows, the root becomes a subview at once, without waiting for its page to
  // load.
  VAzazuzoWindow& placed = addWindow(std::move(root), "root");
  meRootBrwWnd = &placed;
  addSubview(placed);
}

VAzazuzoWindowContainer::~VAzazuzoWindowContainer() {
  // The map only borrows its windows, so it is emptied first; a lookup by name while they go finds
  // null and not a dead window.
  mBrwWndDict.clear();
  meRootBrwWnd = nullptr;
  // Windows go front to back so that each one's links are dropped while
  // its neighbours still exist.
  while (!windows_.empty()) {
    std::unique_ptr<VAzazuzoWindow> window = std::move(windows_.back());
    windows_.pop_back();
    window->removeFromSuperview();
  }
}

VAzazuzoWindow* VAzazuzoWindowContainer::brwWndForKey(const std::string& name) const {
  auto it = mBrwWndDict.find(name);
  return it == mBrwWndDict.end() ? nullptr : it->second;
}

void VAzazuzoWindowContainer::removeFromWndDict(const std::string& name) {
  mBrwWndDict.erase(name);
}

VAzazuzoWindow& VAzazuzoWindowContainer::addWindow(std::unique_ptr<VAzazuzoWindow> window,
                                                   const std::string& name) {
  // The window itself stays where it is on the heap, so this reference holds after the move and
  // when windows_ grows.
  VAzazuzoWindow& placed = *window;
  placed.setOwnerContainer(this);
  windows_.push_back(std::move(window));
  if (!name.empty()) {
    // A name already in use now leads to the new window; the earlier one stays owned by windows_.
    mBrwWndDict[name] = &placed;
  }
  return placed;
}

size_t VAzazuzoWindowContainer::popoverCount() const {
  size_t count = 0;
  for (const auto& window : windows_) {
    count += window->mPopoverBrwViewDict.size();
  }
  return count;
}

void VAzazuzoWindowContainer::destroyWindow(VAzazuzoWindow& window) {
  // The root is never destroyed here; it lives until the container's destructor.
  if (&window == meRootBrwWnd) {
    return;
  }
  // Entries are matched by window and not by name, so a name that has since passed to another
  // window stays registered.
  std::erase_if(mBrwWndDict, [&](const auto& entry) { return entry.second == &window; });
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& owned) { return owned.get() == &window; });
  if (it != windows_.end()) {
    // Ownership moves to a local, so the window is still alive for removeFromSuperview() and ends
    // with this block. The caller's reference is dead afterwards.
    std::unique_ptr<VAzazuzoWindow> gone = std::move(*it);
    windows_.erase(it);
    gone->removeFromSuperview();
  }
}

void VAzazuzoWindowContainer::closeWindow(VAzazuzoWindow& window, int animiId, double seconds) {
  // Set before aboveWindow() is asked, because that skips closing windows and would otherwise
  // return this very window.
  window.mFlag |= kWndFlagClosing;
  VAzazuzoWindow* above = aboveWindow();
  if (window.superview() != this || above == nullptr) {
    destroyWindow(window);
    return;
  }
  // The leaving window lies right under the one coming in, which is how a
  // transition of the container finds both.
  bringSubviewToFront(window);
  // With subviews root, A, B and B closing, above is A: B is raised first, then A, which gives
  // root, B, A.
  bringSubviewToFront(*above);
  // Until the transition ends the window stays in windows_, so windowCount() still includes it.
  BAnimition::SwapAnimationWithView(*this, animiId, seconds,
                                    [this, &window] { destroyWindow(window); });
}

bool VAzazuzoWindowContainer::ifActiveOrNot(const BViewNode* view) {
  // The cast gives null for a null view and for a subview that is no window; both count as not
  // active.
  const auto* window = dynamic_cast<const VAzazuzoWindow*>(view);
  return window != nullptr && !window->hidden() && (window->mFlag & kWndFlagClosing) == 0;
}

VAzazuzoWindow* VAzazuzoWindowContainer::aboveWindow() const {
  const auto& children = subviews();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (ifActiveOrNot(*it)) {
      return static_cast<VAzazuzoWindow*>(*it);
    }
  }
  return nullptr;
}

void VAzazuzoWindowContainer::pushNotify() {
  if (!mPushNotifyBrwViewName || !mPushNotifyCallback) {
    return;
  }
  VAzazuzoWindow* window = brwWndForKey(*mPushNotifyBrwViewName);
  if (window != nullptr && window->meBrwView) {
    window->meBrwView->evaluateScript(*mPushNotifyCallback + "();");
  }
}

void VAzazuzoWindowContainer::clean() {
  // Collected first, since removing a subview changes the list being walked. The windows leave the
  // screen only: windows_ and the map keep them.
  std::vector<BViewNode*> others;
  for (BViewNode* child : subviews()) {
    if (child != meRootBrwWnd) {
      others.push_back(child);
    }
  }
  for (BViewNode* child : others) {
    child->removeFromSuperview();
  }
}

void VAzazuzoWindowContainer::notifyLoadPageFinishOfBrwView(VAzazuzoView& view) {
  VAzazuzoWindow* window = view.meBrwWnd;
  if (window == nullptr) {
    return;
  }
  const auto& children = subviews();
  BViewNode* top = children.empty() ? nullptr : children.back();
  if (top != nullptr && dynamic_cast<VAzazuzoWindow*>(top) == nullptr) {
    // One view that is no window may lie on top; the window right under it then counts as the
    // front.
    top = children.size() > 1 ? children[children.size() - 2] : nullptr;
  }
  auto* front = dynamic_cast<VAzazuzoWindow*>(top);
  // A reload of the window already in front skips the animation and the state scripts and is only
  // passed on below.
  if (window != top) {
    if (window->superview() == this) {
      bringSubviewToFront(*window);
    } else {
      window->setFrame(bounds());
      addSubview(*window);
    }
    BAnimition::bringInAnimated(*window, *this, window->mOpenAnimiId, window->mOpenAnimiDuration);
    // front was read before the subviews were reordered, so it still means the window that was
    // covered.
    if (front != nullptr && front->meBrwView) {
      front->meBrwView->evaluateScript(kStateChangeBehind);
    }
    if (window->meBrwView) {
      window->meBrwView->evaluateScript(kStateChangeFront);
      window->meBrwView->remindAdvertisement();
    }
    if (meBrwCtrler != nullptr) {
      meBrwCtrler->finishOpeningWindow(window);
    }
  }
  window->notifyLoadPageFinishOfBrwView(view);
}

void VAzazuzoWindowContainer::tellOpenerStartFailed(const VAzazuzoView& view) {
  VAzazuzoWidgetContainer* widgets = meBrwCtrler->brwWidgetContainer();
  // The opener may have been finished meanwhile.
  if (widgets == nullptr || !widgets->holdsWindowContainer(meOpenerContainer)) {
    return;
  }
  VAzazuzoWindow* front = meOpenerContainer->aboveWindow();
  if (front == nullptr || !front->meBrwView) {
    return;
  }
  const std::string appId = mwWgt && mwWgt->appId ? *mwWgt->appId : "";
  const std::string message = "corvane: the widget " + appId +
                              " did not start: its start page failed (" + view.lastFailure() + ")";
  front->meBrwView->evaluateScript("console.warn('" +
                                   BUtility::getTransferredString(message).value_or("") + "');");
}

void VAzazuzoWindowContainer::notifyLoadPageErrorOfBrwView(VAzazuzoView& view) {
  VAzazuzoWindow* window = view.meBrwWnd;
  if (window == nullptr) {
    return;
  }
  if (meBrwCtrler != nullptr) {
    meBrwCtrler->finishOpeningWindow(window);
  }
  const std::string appId = mwWgt && mwWgt->appId ? *mwWgt->appId : "";
  if (superview() == nullptr && meBrwCtrler != nullptr && meBrwCtrler->hideStartWidgetLoading) {
    // The widget's start page failed: its container stays unshown.
    meBrwCtrler->hideStartWidgetLoading(2, appId);
  }
  window->notifyLoadPageErrorOfBrwView(view);
  if (superview() == nullptr && window == meRootBrwWnd && meBrwCtrler != nullptr &&
      (mFlag & kWndContainerFlagStartRequested) != 0) {
    // The start is over: later starts are not refused for ever, and the
    // widget is forgotten so that the next start loads it anew. Its pages
    // end on the next turn of the main loop, once this event is handled.
    meBrwCtrler->meBrw().clearFlag(kBrwFlagStartingWidget);
    // Comes before the container is retired, because the message is built from this container's
    // own fields.
    tellOpenerStartFailed(view);
    if (VAzazuzoWidgetContainer* widgets = meBrwCtrler->brwWidgetContainer()) {
      widgets->retireWindowContainer(appId);
    }
  }
}

}  // namespace corvane
