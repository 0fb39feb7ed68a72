/*
 * Keeps the page views of one window: the main page, an optional view at the top and bottom, and
 * popovers by name. The main view comes from the widget container's pool or is made new, and views
 * leaving the window go through recycle, back to that pool. For some widgets the window also keeps
 * its own history, from which goBack and goForward reload pages. A sign-in window reports to the
 * window that opened it when its page loads or fails.
 */
#include "browser/VAzazuzoWindow.h"

#include "base/BUtility.h"
#include "base/DebugLog.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzoController.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoWidgetContainer.h"
#include "browser/VAzazuzoWindowContainer.h"

namespace corvane {

VAzazuzoWindow::VAzazuzoWindow(BViewHost& host, const platform::Rect& frame,
                               VAzazuzoController* ctrler, WidgetPtr widget,
                               const std::string& name)
    : BViewNode(host), meBrwCtrler(ctrler), mwWgt(std::move(widget)), name_(name) {
  setResizing(Resizing::FillsSuperview);
  setFrame(frame);
  VAzazuzoWidgetContainer* widgets = ctrler != nullptr ? ctrler->brwWidgetContainer() : nullptr;
  std::unique_ptr<VAzazuzoView> view = widgets != nullptr ? widgets->popReuseBrwView() : nullptr;
  // Without a controller no view can be made, and the window stays without a main page; that is
  // why later methods test meBrwView.
  if (!view && ctrler != nullptr) {
    view = std::make_unique<VAzazuzoView>(ctrler->services(), kViewMain);
  }
  if (view) {
    view->initWithFrame(frame, ctrler, mwWgt, this, name, kViewMain);
    meBrwView = std::move(view);
    addSubview(*meBrwView);
  }
  // Other widgets have no history here: canGoBack and canGoForward are then false, and addHisEntry
  // drops its entry.
  if (mwWgt && mwWgt->obfuscation == 1) {
    meBrwHistory = std::make_unique<VAzazuzoHistory>();
  }
  layoutSubviews();
}

VAzazuzoWindow::~VAzazuzoWindow() {
  recycle(std::move(meTopSlibingBrwView));
  recycle(std::move(meBrwView));
  recycle(std::move(meBottomSlibingBrwView));
  mPreOpenArray.reset();
  for (auto& [name, popover] : mPopoverBrwViewDict) {
    recycle(std::move(popover));
  }
  mPopoverBrwViewDict.clear();
  // A neighbour's link is cleared only if it still points here, so one already linked to another
  // window keeps that link. The two neighbours are not joined to each other.
  if (meFrontWnd != nullptr && meFrontWnd->meBackWnd == this) {
    meFrontWnd->meBackWnd = nullptr;
  }
  if (meBackWnd != nullptr && meBackWnd->meFrontWnd == this) {
    meBackWnd->meFrontWnd = nullptr;
  }
  meBrwHistory.reset();
  mOAuthWndName.reset();
}

// Accepts null, so callers need not test first. The view is destroyed if there is no widget
// container to take it.
void VAzazuzoWindow::recycle(std::unique_ptr<VAzazuzoView> view) {
  if (!view) {
    return;
  }
  view->removeFromSuperview();
  VAzazuzoWidgetContainer* widgets =
      meBrwCtrler != nullptr ? meBrwCtrler->brwWidgetContainer() : nullptr;
  if (widgets != nullptr) {
    widgets->pushReuseBrwView(std::move(view));
  }
}

// Top and bottom views keep their own height and take the window's width: a bottom view 50 high in
// a 600 high window lands at y 550. The main view gets the whole area, strips included.
void VAzazuzoWindow::layoutSubviews() {
  const double width = frame().width;
  const double height = frame().height;
  if (meTopSlibingBrwView) {
    meTopSlibingBrwView->setFrame({0, 0, width, meTopSlibingBrwView->frame().height});
  }
  if (meBottomSlibingBrwView) {
    const double h = meBottomSlibingBrwView->frame().height;
    meBottomSlibingBrwView->setFrame({0, height - h, width, h});
  }
  if (meBrwView) {
    meBrwView->setFrame({0, 0, width, height});
  }
}

VAzazuzoView* VAzazuzoWindow::popBrwViewForKey(const std::string& name) const {
  auto it = mPopoverBrwViewDict.find(name);
  return it == mPopoverBrwViewDict.end() ? nullptr : it->second.get();
}

void VAzazuzoWindow::removeFromPopBrwViewDict(const std::string& name) {
  auto it = mPopoverBrwViewDict.find(name);
  if (it != mPopoverBrwViewDict.end()) {
    recycle(std::move(it->second));
    mPopoverBrwViewDict.erase(it);
  }
}

// An older popover of the same name is recycled first. The view must not be null, as it is
// dereferenced here and in cleanAllBrwViews. It is only registered; putting it on screen is left
// to the caller.
VAzazuzoView& VAzazuzoWindow::addPopover(const std::string& name,
                                         std::unique_ptr<VAzazuzoView> view) {
  removeFromPopBrwViewDict(name);
  VAzazuzoView& placed = *view;
  mPopoverBrwViewDict[name] = std::move(view);
  return placed;
}

// Null just removes the present view. A new one must already have its height, because
// layoutSubviews keeps that and sets the rest of the frame.
void VAzazuzoWindow::setTopSlibing(std::unique_ptr<VAzazuzoView> view) {
  recycle(std::move(meTopSlibingBrwView));
  meTopSlibingBrwView = std::move(view);
  if (meTopSlibingBrwView) {
    addSubview(*meTopSlibingBrwView);
  }
  layoutSubviews();
}

void VAzazuzoWindow::setBottomSlibing(std::unique_ptr<VAzazuzoView> view) {
  recycle(std::move(meBottomSlibingBrwView));
  meBottomSlibingBrwView = std::move(view);
  if (meBottomSlibingBrwView) {
    addSubview(*meBottomSlibingBrwView);
  }
  layoutSubviews();
}

void VAzazuzoWindow::addHisEntry(VAzazuzoHistoryEntry entry) {
  if (meBrwHistory) {
    meBrwHistory->addHisEntry(std::move(entry));
  }
}

std::optional<VAzazuzoHistoryEntry> VAzazuzoWindow::curHisEntry() const {
  return meBrwHistory ? meBrwHistory->hisEntryByStep(0) : std::nullopt;
}

bool VAzazuzoWindow::canGoBack() const {
  return meBrwHistory && meBrwHistory->canGoBack();
}

bool VAzazuzoWindow::canGoForward() const {
  return meBrwHistory && meBrwHistory->canGoForward();
}

// A protected entry is decrypted first and loaded as data together with its address. If no
// decrypting function is set or it fails, the present page stays and the failure is logged.
void VAzazuzoWindow::loadHistoryEntry(const VAzazuzoHistoryEntry& entry) {
  if (!meBrwView) {
    return;
  }
  if (!entry.mIsObf) {
    meBrwView->loadWithUrl(entry.mUrl);
    return;
  }
  BrowserServices& services = meBrwView->services();
  auto page = services.decryptWithPath ? services.decryptWithPath(entry.mUrl) : std::nullopt;
  if (page) {
    meBrwView->loadWithData(*page, entry.mUrl);
  } else {
    systemLog("protected page could not be decrypted: " + entry.mUrl);
  }
}

void VAzazuzoWindow::goBack() {
  if (!meBrwHistory) {
    return;
  }
  // The entry is looked up before the position moves, so with nothing further back both the
  // history and the page stay as they are. goForward works the same way with step 1.
  auto entry = meBrwHistory->hisEntryByStep(-1);
  if (!entry) {
    return;
  }
  meBrwHistory->goBack();
  loadHistoryEntry(*entry);
}

void VAzazuzoWindow::goForward() {
  if (!meBrwHistory) {
    return;
  }
  auto entry = meBrwHistory->hisEntryByStep(1);
  if (!entry) {
    return;
  }
  meBrwHistory->goForward();
  loadHistoryEntry(*entry);
}

void VAzazuzoWindow::clean() {
  if (meBrwHistory) {
    meBrwHistory->clean();
  }
}

void VAzazuzoWindow::cleanAllBrwViews() {
  if (meTopSlibingBrwView) {
    meTopSlibingBrwView->cleanAllEexObjs();
  }
  if (meBrwView) {
    meBrwView->cleanAllEexObjs();
  }
  if (meBottomSlibingBrwView) {
    meBottomSlibingBrwView->cleanAllEexObjs();
  }
  for (auto& [name, popover] : mPopoverBrwViewDict) {
    popover->cleanAllEexObjs();
  }
}

// Null while the window is not directly inside a container, even if owner_ already names the one
// that keeps it.
VAzazuzoWindowContainer* VAzazuzoWindow::windowContainer() const {
  return dynamic_cast<VAzazuzoWindowContainer*>(superview());
}

VAzazuzoWindow* VAzazuzoWindow::signInOpener() const {
  // A sign-in window whose first page fails never reaches the screen, so
  // its opener is looked up in the container that keeps it.
  if (!mOAuthWndName || owner_ == nullptr) {
    return nullptr;
  }
  // The opener is found by name on each call instead of being held by pointer, so one closed in
  // the meantime gives null. One without a main view counts as absent, which lets callers use
  // meBrwView untested.
  VAzazuzoWindow* opener = owner_->brwWndForKey(*mOAuthWndName);
  return opener != nullptr && opener->meBrwView ? opener : nullptr;
}

// Passes this window's name, then the address. Both end up inside quoted script text, hence
// getTransferredString; where it yields nothing, an empty text is sent.
void VAzazuzoWindow::tellOpener(const std::string& address) {
  VAzazuzoWindow* opener = signInOpener();
  if (opener == nullptr) {
    return;
  }
  opener->meBrwView->evaluateScript("if(zodWindow.onOAuthInfo!=null){zodWindow.onOAuthInfo('" +
                                    BUtility::getTransferredString(name_).value_or("") + "','" +
                                    BUtility::getTransferredString(address).value_or("") + "');}");
}

// Runs on each finished load, so the opener can follow a sign-in through its successive addresses.
void VAzazuzoWindow::notifyLoadPageFinishOfBrwView(VAzazuzoView&) {
  if (meBrwView) {
    tellOpener(meBrwView->curUrl());
  }
}

void VAzazuzoWindow::notifyLoadPageErrorOfBrwView(VAzazuzoView&) {
  // The failed address says nothing the opener can use; it is told where
  // it itself stands.
  if (VAzazuzoWindow* opener = signInOpener()) {
    tellOpener(opener->meBrwView->curUrl());
  }
}

}  // namespace corvane
