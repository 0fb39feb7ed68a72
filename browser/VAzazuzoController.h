#pragma once

#include <functional>
#include <memory>

namespace corvane {

namespace platform {
class NativeWindow;
}
struct BrowserServices;
class VAzazuzoView;
class WWidgetMgr;

// The root of the widget windows. For now it shows the main widget's start
// page in one page view that fills the window.
class VAzazuzoController {
 public:
  VAzazuzoController(BrowserServices& services, platform::NativeWindow& window);
  ~VAzazuzoController();

  void setMwWgtMgr(WWidgetMgr* manager) { mwWgtMgr_ = manager; }
  WWidgetMgr* mwWgtMgr() const { return mwWgtMgr_; }

  // Loads the main widget and starts its start page.
  void loadView();
  // The page view in front; null before loadView.
  VAzazuzoView* frontView() const { return mainView_.get(); }
  // Stops every page's loading and cleans its plugins.
  void stopAllPages();

  // Told once, when the start page has loaded for the first time.
  std::function<void()> onStartPageShown;

 private:
  BrowserServices& services_;
  platform::NativeWindow& window_;
  WWidgetMgr* mwWgtMgr_ = nullptr;
  std::unique_ptr<VAzazuzoView> mainView_;
};

}  // namespace corvane
