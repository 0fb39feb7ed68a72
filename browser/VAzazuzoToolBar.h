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
  platform::TimerHandle transformTimer_;
};

}  // namespace corvane
