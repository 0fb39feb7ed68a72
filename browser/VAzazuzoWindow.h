#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/BViewNode.h"
#include "browser/VAzazuzoHistory.h"
#include "widget/WWidget.h"

namespace corvane {

class VAzazuzoController;
class VAzazuzoView;
class VAzazuzoWindowContainer;

// Bits of VAzazuzoWindow::mFlag.
enum WndFlag : unsigned {
  kWndFlagClosing = 0x1,
  kWndFlagOpening = 0x2,
  kWndFlagWaitPreOpen = 0x4,      // come to the front only after the pre-opened popovers
  kWndFlagPreOpenComplete = 0x8,  // the pre-open list is complete
};

// What page script calls a window: a full-size view in its widget's window
// container with a main page view, optional top and bottom strips, named
// popovers and, for widgets with encrypted pages, its own history.
class VAzazuzoWindow : public BViewNode {
 public:
  VAzazuzoWindow(BViewHost& host, const platform::Rect& frame, VAzazuzoController* ctrler,
                 WidgetPtr widget, const std::string& name);
  ~VAzazuzoWindow() override;

  void layoutSubviews() override;

  VAzazuzoView* popBrwViewForKey(const std::string& name) const;
  void removeFromPopBrwViewDict(const std::string& name);
  // Places a popover under `name` (an earlier one of that name is recycled).
  VAzazuzoView& addPopover(const std::string& name, std::unique_ptr<VAzazuzoView> view);
  // Takes a sibling strip (role 1 or 2); the previous one is recycled.
  void setTopSlibing(std::unique_ptr<VAzazuzoView> view);
  void setBottomSlibing(std::unique_ptr<VAzazuzoView> view);

  void addHisEntry(VAzazuzoHistoryEntry entry);
  std::optional<VAzazuzoHistoryEntry> curHisEntry() const;
  bool canGoBack() const;
  bool canGoForward() const;
  void goBack();
  void goForward();
  void clean();

  void cleanAllBrwViews();
  void notifyLoadPageStartOfBrwView(VAzazuzoView&) {}
  void notifyLoadPageFinishOfBrwView(VAzazuzoView& view);
  void notifyLoadPageErrorOfBrwView(VAzazuzoView& view);

  // The window container this window lies in, or null.
  VAzazuzoWindowContainer* windowContainer() const;
  // The window container that keeps this window, also while its first page
  // loads and it is not on the screen yet; null before it is handed over.
  VAzazuzoWindowContainer* ownerContainer() const { return owner_; }
  void setOwnerContainer(VAzazuzoWindowContainer* owner) { owner_ = owner; }
  const std::string& name() const { return name_; }

  VAzazuzoController* meBrwCtrler;
  std::unique_ptr<VAzazuzoView> meTopSlibingBrwView;
  std::unique_ptr<VAzazuzoView> meBrwView;
  std::unique_ptr<VAzazuzoView> meBottomSlibingBrwView;
  std::optional<std::vector<std::string>> mPreOpenArray;
  std::map<std::string, std::unique_ptr<VAzazuzoView>> mPopoverBrwViewDict;
  VAzazuzoWindow* meFrontWnd = nullptr;
  VAzazuzoWindow* meBackWnd = nullptr;
  std::unique_ptr<VAzazuzoHistory> meBrwHistory;
  std::optional<std::string> mOAuthWndName;
  WidgetPtr mwWgt;
  int mOpenAnimiId = 0;
  double mOpenAnimiDuration = 0.2;
  unsigned mFlag = 0;

 private:
  // Hands a view that leaves service to the reuse pool (or lets it go).
  void recycle(std::unique_ptr<VAzazuzoView> view);
  void loadHistoryEntry(const VAzazuzoHistoryEntry& entry);
  VAzazuzoWindow* signInOpener() const;
  void tellOpener(const std::string& address);

  std::string name_;
  VAzazuzoWindowContainer* owner_ = nullptr;
};

}  // namespace corvane
