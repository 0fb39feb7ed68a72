#pragma once

#include <memory>

#include "base/Translation.h"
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
  // The exit confirmation's texts in English; they are shown translated.
  static constexpr const char* kExitTitle = N_("Quit the application");
  static constexpr const char* kExitMessage = N_("Do you really want to quit?");
  static constexpr const char* kExitButton = N_("Quit");
  static constexpr const char* kCancelButton = N_("Cancel");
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
