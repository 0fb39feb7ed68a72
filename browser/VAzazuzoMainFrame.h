#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/BViewNode.h"
#include "platform/MainLoop.h"

namespace corvane {

class BStatusBarWindow;
class VAzazuzoController;
class VAzazuzoToolBar;
class VAzazuzoView;
class VAzazuzoWidgetContainer;

// Where the advertisement strip sits (mAdType).
enum AdPlacement { kAdTop = 0, kAdWholeFrame = 1, kAdBottom = 2 };

// The full-screen view under the controller: the widget container, the
// floating tool bar and the advertisement strip with its timers.
class VAzazuzoMainFrame : public BViewNode {
 public:
  VAzazuzoMainFrame(BViewHost& host, const platform::Rect& frame, VAzazuzoController* ctrler);
  ~VAzazuzoMainFrame() override;

  void notifyLoadPageStartOfBrwView(VAzazuzoView& view);
  void notifyLoadPageFinishOfBrwView(VAzazuzoView& view);
  void notifyLoadPageErrorOfBrwView(VAzazuzoView& view);

  // Tool bar position for portrait and landscape screens.
  void setVerticalFrame();
  void setHorizontalFrame();

  // "adStatusUpdate": the value under "openAdStatus", when there is one.
  void updateAdStatus(const std::optional<int>& openAdStatus);
  void invalidateAdTimers();
  void displayDone();
  void intervalDone();
  // Starts showing the advertisement for mAdDisplayTime seconds.
  void scheduleAdDisplay();
  void setAdBrwView(std::unique_ptr<VAzazuzoView> view);
  bool hasAdDisplayTimer() const { return mAdDisplayTimer.active(); }
  bool hasAdIntervalTimer() const { return mAdIntervalTimer.active(); }
  void layoutSubviews() override;

  VAzazuzoController* meBrwCtrler;
  std::unique_ptr<VAzazuzoWidgetContainer> meBrwWgtContainer;
  std::unique_ptr<VAzazuzoToolBar> meBrwToolBar;
  std::unique_ptr<VAzazuzoView> meAdBrwView;
  bool mLoadDone = false;
  platform::TimerHandle mAdDisplayTimer;
  platform::TimerHandle mAdIntervalTimer;
  int mAdDisplayTime = 0;
  int mAdIntervalTime = 0;
  int mAdType = kAdTop;
  std::vector<std::string> mNotifyArray;
  // Whether the status-bar notice window is showing; the notice itself
  // belongs to the notices module.
  bool mSBWndVisible = false;
  // The status-bar notice and its timer (browser/StatusBarNotices.h).
  std::unique_ptr<BStatusBarWindow> mSBWnd;
  platform::TimerHandle mSBWndTimer;
};

}  // namespace corvane
