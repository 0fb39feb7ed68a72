#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/BViewNode.h"
#include "widget/WWidget.h"

namespace corvane {

class VAzazuzoController;
class VAzazuzoView;
class VAzazuzoWindow;

// What a window's page hears when its window comes to the front, and when
// another window comes in over it.
inline constexpr const char* kStateChangeFront =
    "if(zodWindow.onStateChange!=null){zodWindow.onStateChange(0);}";
inline constexpr const char* kStateChangeBehind =
    "if(zodWindow.onStateChange!=null){zodWindow.onStateChange(1);}";

// Bits of VAzazuzoWindowContainer::mFlag.
enum WndContainerFlag : unsigned {
  kWndContainerFlagStartRequested = 0x1,  // the widget's start page was requested
};

// The windows of one running widget, by name, the first one "root". The
// last subview is in front.
class VAzazuzoWindowContainer : public BViewNode {
 public:
  VAzazuzoWindowContainer(BViewHost& host, const platform::Rect& frame, VAzazuzoController* ctrler,
                          WidgetPtr widget);
  ~VAzazuzoWindowContainer() override;

  VAzazuzoWindow* brwWndForKey(const std::string& name) const;
  void removeFromWndDict(const std::string& name);
  // Takes a window; a non-empty name registers it. The window is not shown
  // until its page has loaded.
  VAzazuzoWindow& addWindow(std::unique_ptr<VAzazuzoWindow> window, const std::string& name);
  // Takes a window out of service: off the screen and out of the map.
  void destroyWindow(VAzazuzoWindow& window);
  // Takes a closing window out of service with a transition: the window
  // now in front comes in over it, and it goes when the transition ends.
  // A window that never reached the screen goes at once.
  void closeWindow(VAzazuzoWindow& window, int animiId, double seconds);
  // A window that is neither hidden nor closing.
  static bool ifActiveOrNot(const BViewNode* view);
  VAzazuzoWindow* aboveWindow() const;
  void pushNotify();
  // Removes every subview except the root window.
  void clean();
  // Windows of this widget, the root and those still leaving included.
  size_t windowCount() const { return windows_.size(); }
  // Popovers over all of this widget's windows.
  size_t popoverCount() const;

  void notifyLoadPageFinishOfBrwView(VAzazuzoView& view);
  void notifyLoadPageErrorOfBrwView(VAzazuzoView& view);

  VAzazuzoController* meBrwCtrler;
  VAzazuzoWindow* meRootBrwWnd = nullptr;
  std::map<std::string, VAzazuzoWindow*> mBrwWndDict;
  WidgetPtr mwWgt;
  VAzazuzoWindowContainer* meOpenerContainer = nullptr;
  std::optional<std::string> mOpenerForRet;
  std::optional<std::string> mOpenerInfo;
  std::optional<std::string> mPushNotifyBrwViewName;
  std::optional<std::string> mPushNotifyCallback;
  int mStartAnimiId = 0;
  double mStartAnimiDuration = 0.2;
  unsigned mFlag = 0;

 private:
  // Warns the page that started this widget that its start page failed.
  void tellOpenerStartFailed(const VAzazuzoView& view);

  // Every window of this widget, named or not; the map only borrows.
  std::vector<std::unique_ptr<VAzazuzoWindow>> windows_;
};

}  // namespace corvane
