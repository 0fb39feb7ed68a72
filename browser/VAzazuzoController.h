#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Translation.h"
#include "browser/BViewNode.h"
#include "platform/MainLoop.h"
#include "platform/WebView.h"
#include "widget/WWidget.h"

namespace corvane {

namespace platform {
class NativeWindow;
}
struct BrowserServices;
class AppCenter;
class VAzazuzo;
class BridgeView;
class VAzazuzoMainFrame;
class VAzazuzoView;
class VAzazuzoWidgetContainer;
class VAzazuzoWindow;
class VAzazuzoWindowContainer;
class WWidgetMgr;

// Bits of VAzazuzoController::mFlag.
enum CtrlerFlag : unsigned {
  kCtrlerFlagRotationLocked = 0x1,
};

// The root of the widget windows: shows the splash, builds the main frame,
// starts the main widget and decides how the screen may rotate.
class VAzazuzoController {
 public:
  // Shown translated over the pages of a development build.
  static constexpr const char* kDevModeNotice = N_("Development build, for testing only");
  static constexpr std::chrono::milliseconds kSplashTime{3000};

  VAzazuzoController(BrowserServices& services, platform::NativeWindow& window);
  ~VAzazuzoController();
  VAzazuzoController(const VAzazuzoController&) = delete;
  VAzazuzoController& operator=(const VAzazuzoController&) = delete;

  void setMwWgtMgr(WWidgetMgr* manager) { mwWgtMgr_ = manager; }
  WWidgetMgr* mwWgtMgr() const { return mwWgtMgr_; }

  // Shows the splash, loads the main widget, builds the main frame and
  // starts the main widget's start page. Runs once.
  void loadView();
  // Timer target: the splash time is over.
  void hideSplashScreen();
  // Called when a main view's page finished or failed: the splash goes once
  // both that and the splash time have happened.
  void splashHandOver();
  bool isSplashShown() const { return mStartView != nullptr; }

  VAzazuzoWidgetContainer* brwWidgetContainer() const;
  VAzazuzoMainFrame* meBrwMainFrm() const { return meBrwMainFrm_.get(); }
  // The window model's requests to the controller.
  // Ends the opening of `window` once its first page has loaded or failed:
  // clears its mark and the engine's, so that the next window may open.
  // True when the window was being opened.
  bool finishOpeningWindow(VAzazuzoWindow* window);
  // Keeps the screen from rotating, or lets it rotate again.
  void lockRotation() { mFlag |= kCtrlerFlagRotationLocked; }
  void unlockRotation() { mFlag &= ~kCtrlerFlagRotationLocked; }
  bool rotationLocked() const { return (mFlag & kCtrlerFlagRotationLocked) != 0; }

  VAzazuzo& meBrw() { return *meBrw_; }
  BrowserServices& services() { return services_; }
  BViewHost& viewHost() { return *host_; }

  // The main view of the front container's above window; null before
  // loadView.
  VAzazuzoView* frontView() const;
  VAzazuzoWindowContainer* aboveWindowContainer() const;
  // Stops every page's loading and network work.
  void stopAllPages();

  // Rotation: may the interface turn to `orientation` (1..4)?
  bool shouldAutorotateToInterfaceOrientation(int orientation) const;
  void willRotateToInterfaceOrientation(int orientation);
  void didRotateFromInterfaceOrientation();
  // The platform's report that the device was turned.
  void deviceOrientationChanged(int orientation);
  // The platform's report that the screen (the window) changed size: the
  // engine's screen is laid out for it again.
  void screenResized();
  // The part of the window the engine's screen takes when the interface is
  // in `orientation`: all of it when the interface is turned the way the
  // window is shaped, otherwise the largest box of the interface's shape
  // centred in it (a portrait-only widget in a wide window is letterboxed).
  platform::Rect interfaceFrame(int orientation) const;
  // Calls `observer` after every new layout of the screen (a resize or a
  // turn of the interface), for as long as the returned handle is kept.
  using LayoutObserver = std::function<void()>;
  std::shared_ptr<void> observeScreenLayout(LayoutObserver observer);
  // Gives the keyboard to the front page, once the current event is over:
  // keys then reach it without a click.
  void focusFrontPage();
  int deviceOrientation() const { return deviceOrientation_; }
  // Calls `observer` with every device turn, whether or not the interface
  // follows it, for as long as the returned handle is kept.
  using OrientationObserver = std::function<void(int orientation)>;
  std::shared_ptr<void> observeDeviceOrientation(OrientationObserver observer);
  int statusBarOrientation() const { return statusBarOrientation_; }

  // The widget a page belongs to: the widget of the window container that
  // holds its window, or the main widget for a window in no container.
  WidgetPtr widgetOfView(const VAzazuzoView& view) const;
  // Protected widgets keep their own history: a main-document load that is
  // not the current entry becomes a new entry. Always allows.
  platform::PolicyDecision keepProtectedHistory(BridgeView& view,
                                                const platform::NavigationRequest& request);

  // "componentStatusUpdate": the value under "showSpaceTag", when present.
  void getHideEnterStatus(const std::optional<int>& showSpaceTag);
  void didReceiveMemoryWarning();

  // Told once, when the splash has given way to the first page.
  std::function<void()> onStartPageShown;
  // Told once about the main widget's start page: it loaded and its
  // zodOnload was called, or it could not be loaded. Pages of other
  // windows and widgets are not the start page, whatever they do.
  std::function<void()> onStartPageLoaded;
  std::function<void(const std::string& url, const std::string& message)> onStartPageFailed;
  // Hooks of modules that do not exist yet. Unset, nothing happens.
  // The app center: hide its start-widget loading indicator (code, app id);
  // set only while it shows that indicator.
  std::function<void(int code, const std::string& appId)> hideStartWidgetLoading;
  // The app center: open it over the root window's main view.
  std::function<void(VAzazuzoView& rootMainView)> openAppCenter;
  // The app center (borrowed; its owner outlives the pages); null without
  // an app-center server.
  AppCenter* mAppCenter = nullptr;
  // The main widget came back to the front after another widget finished.
  std::function<void()> onMainWidgetInFront;
  // Turning the (emulated) device to portrait; unset, only the rotation lock
  // is kept.
  std::function<void(int orientation)> forceDeviceOrientation;

  unsigned mFlag = 0;
  bool mSplashFired = false;
  bool ballHasShow = false;
  // The platform's network-activity indicator as the pages drive it.
  bool networkActivityIndicatorVisible = false;

 private:
  void showStartImage();
  void removeStartView();
  // The window's full size, the way round the device is held now.
  platform::Rect screenFrame() const;
  // Places the engine's screen in the window for the interface's
  // orientation and tells the layout observers.
  void layoutScreen();
  // The interface's first orientation: the device's when the main widget
  // allows it, else the first the widget allows.
  void chooseFirstInterfaceOrientation();
  std::string startImageName() const;

  BrowserServices& services_;
  platform::NativeWindow& window_;
  std::shared_ptr<BViewHost> host_;
  std::unique_ptr<BViewNode> view_;
  std::unique_ptr<BViewNode> mStartView;
  std::unique_ptr<BViewNode> devLabel_;
  std::unique_ptr<VAzazuzo> meBrw_;
  std::unique_ptr<VAzazuzoMainFrame> meBrwMainFrm_;
  WWidgetMgr* mwWgtMgr_ = nullptr;
  platform::TimerHandle splashTimer_;
  bool loaded_ = false;
  bool observesComponentStatus_ = true;
  int deviceOrientation_ = 1;
  int statusBarOrientation_ = 1;
  std::vector<std::weak_ptr<OrientationObserver>> orientationObservers_;
  std::vector<std::weak_ptr<LayoutObserver>> layoutObservers_;
  bool focusPending_ = false;
  // The page last given the keyboard; compared only, never used.
  platform::WebView* focusedPage_ = nullptr;
  // Lets a posted focus request see that the controller is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
