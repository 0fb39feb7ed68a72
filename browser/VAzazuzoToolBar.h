#pragma once

#include <memory>

#include "browser/BViewNode.h"
#include "platform/MainLoop.h"

namespace corvane {

class VAzazuzoController;

// Bits of VAzazuzoToolBar::mFlag.
enum ToolBarFlag : unsigned {
  kToolBarFlagOtherWidgetInFront = 0x1,
};

// The small draggable button on the main frame: it opens the user's space
// of widgets or, while a started widget is in front, finishes that widget.
class VAzazuzoToolBar : public BViewNode {
 public:
  // The engine log's line for a tap while there is no app center to open.
  static constexpr const char* kAppCenterUnavailable = "tool bar: the app center is not available";
  // The development tool bar's question before the application quits.
  static constexpr const char* kExitTitle = "退出提示";
  static constexpr const char* kExitMessage = "确定要退出应用吗？";
  static constexpr const char* kExitButton = "退出";
  static constexpr const char* kCancelButton = "取消";
  static constexpr size_t kExitButtonIndex = 0;

  VAzazuzoToolBar(BViewHost& host, const platform::Rect& frame, VAzazuzoController* ctrler);

  // One step of the user's drag; steps that would leave the screen are
  // ignored.
  void btnDragged(double tx, double ty);
  void LoadSpace();
  // Shown again while a widget other than the main one is in front.
  void showForOtherWidget();
  void finishWgt();
  void transformScreen();

  std::unique_ptr<BViewNode> barbtn;
  VAzazuzoController* eBrwCtrler;
  unsigned mFlag = 0;

 private:
  void askToQuit();

  platform::TimerHandle transformTimer_;
};

}  // namespace corvane
