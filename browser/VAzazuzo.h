#pragma once

#include <atomic>
#include <cstdint>

#include "widget/WWidget.h"

namespace corvane {

class VAzazuzoController;
class VAzazuzoView;

// Bits of VAzazuzo::mFlag.
enum BrwFlag : std::uint32_t {
  kBrwFlagOpeningWindow = 0x1,   // zodWindow.open waits for its page
  kBrwFlagStartingWidget = 0x2,  // zodWidget.startWidget waits for its container
};

// The page-notification hub: every page view reports its page start, finish
// and failure here, and the engine-wide "opening" marks live here. The
// controller owns the one instance; code that needs it reaches it through
// the controller rather than through a process-wide global.
class VAzazuzo {
 public:
  explicit VAzazuzo(VAzazuzoController* ctrler) : meBrwCtrler(ctrler) {}

  // Starts the main widget's start page in the root window.
  void start(const WidgetPtr& mainWgt);
  void notifyLoadPageStartOfBrwView(VAzazuzoView& view);
  void notifyLoadPageFinishOfBrwView(VAzazuzoView& view);
  void notifyLoadPageErrorOfBrwView(VAzazuzoView& view);
  // Stops the loading and the network work of every page.
  void stopAllNetService();

  std::uint32_t flag() const { return mFlag.load(); }
  bool hasFlag(std::uint32_t bits) const { return (mFlag.load() & bits) != 0; }
  void setFlag(std::uint32_t bits) { mFlag.fetch_or(bits); }
  void clearFlag(std::uint32_t bits) { mFlag.fetch_and(~bits); }

  VAzazuzoController* meBrwCtrler;

 private:
  std::atomic<std::uint32_t> mFlag{0};
};

}  // namespace corvane
