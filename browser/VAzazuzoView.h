#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/WidgetPlace.h"
#include "bridge/BridgeView.h"
#include "browser/BViewNode.h"
#include "platform/WebView.h"
#include "widget/WWidget.h"

namespace corvane {

class EUExManager;
class VAzazuzoViewBounceView;
struct BrowserServices;
class VAzazuzoController;
class VAzazuzoWidgetContainer;
class VAzazuzoWindow;

// Roles of a page view in its window (mType).
enum : int {
  kViewMain = 0,
  kViewTopSibling = 1,
  kViewBottomSibling = 2,
  kViewPopover = 3,
  kViewAd = 4
};

// Flags of a page view (mFlag).
enum ViewFlag : unsigned {
  kViewFlagPageLoaded = 0x1,
  kViewFlagFitContentHeight = 0x2,
  kViewFlagKeyboardMoved = 0x4,
  kViewFlagKeyboardMovedToo = 0x8,
  kViewFlagTopBounceLoading = 0x10,
  kViewFlagBottomBounceLoading = 0x20,
  kViewFlagTopBounceEvents = 0x40,
  kViewFlagBottomBounceEvents = 0x80,
  kViewFlagOpenOtherHostsOutside = 0x100,
  kViewFlagShowsAd = 0x200,
  kViewFlagReportsAddress = 0x400,
};

// One page view: a platform web view, its plugins and its page lifecycle.
// Views leaving service are recycled through the reuse pool, so a view may
// serve several roles in its life (see reset and initWithFrame).
class VAzazuzoView : public BViewNode, public BridgeView {
 public:
  // A page view of role `type` that belongs to no window yet.
  VAzazuzoView(BrowserServices& services, int type);
  ~VAzazuzoView() override;

  // (Re)initialises the view for a role in a window.
  void initWithFrame(const platform::Rect& frame, VAzazuzoController* ctrler, WidgetPtr widget,
                     VAzazuzoWindow* window, const std::string& name, int type);
  void setView();

  void loadWithUrl(const std::string& url) { webView_->loadUrl(url); }
  void loadWithData(const std::string& html, const std::string& baseUrl) {
    webView_->loadHtml(html, baseUrl);
  }
  void loadUrl(const std::string& url) override { loadWithUrl(url); }
  void loadHtml(const std::string& html, const std::string& baseUrl) {
    loadWithData(html, baseUrl);
  }
  // Evaluates a line without reading its result; lines run in order.
  void evaluateScript(const std::string& script) override;
  void evaluateEngineScript(const std::string& script) override;
  std::optional<std::string> stringByEvaluatingJavaScriptFromString(const std::string& script);
  // The address of the current page ("" before the first load).
  std::string curUrl() const;
  std::optional<WidgetPlace> widgetPlace() const override;
  void loadZODScript();
  // Sets up a new idle view's page in the web process (an empty page, no
  // page events), so that its first real load starts as fast as a recycled
  // view's; `ready` runs when that page has loaded or failed.
  void warmUp(std::function<void()> ready);

  // Page lifecycle, driven by the web view's load events.
  void notifyPageStart();
  void notifyPageFinish();
  void notifyPageError(const std::string& failingUrl, const std::string& message);
  // Why the last page that failed in this view failed ("" when none did).
  const std::string& lastFailure() const { return lastFailure_; }

  // A page that showed an advertisement is asked to show it again (its
  // window came back to the front); others hear nothing.
  void remindAdvertisement();

  // Makes this view's next page the run's start page: whether it loads or
  // fails is told to the controller (onStartPageLoaded, onStartPageFailed).
  void markAsStartPage() { startPage_ = true; }

  // Loads the widget's start page into the root window of its container.
  void loadWidgetWithQuery(const std::optional<std::string>& query);
  VAzazuzoWidgetContainer* brwWidgetContainer() const;
  void cleanAllEexObjs();
  void stopAllNetService();
  // Blanks the page and drops the navigation delegate.
  void clean();
  // Prepares the view for the reuse pool.
  void reset();

  // Keyboard protocol of bottom strips; the frame is the keyboard's frame
  // when it begins to show.
  void registerKeyboardListener() { keyboardListening_ = true; }
  void unRegisterKeyboardListener() { keyboardListening_ = false; }
  bool isKeyboardListener() const { return keyboardListening_; }
  void didShowKeyboard(const platform::Rect& keyboardBeginFrame);
  void didHideKeyboard();

  // What plugins ask of their page view.
  std::string currentUrl() const override { return curUrl(); }
  std::optional<std::string> widgetAppId() const override;
  std::optional<std::int64_t> lastUserInputMs() const override {
    return webView_->lastUserInputMs();
  }
  platform::Rect windowFrame() const override;
  platform::Rect viewFrame() const override { return frame(); }
  void setViewHidden(bool hidden) override { setHidden(hidden); }
  bool isInFrontWindow() const override;
  void forbidRotate(bool forbid) override;
  platform::Platform& platform() const override;
  const base::AppContainer& container() const override;
  const ExtractLimits& archiveLimits() const override;
  std::uint64_t httpTextLimit() const override;
  std::string jabberDomain() const override;
  platform::MediaSettings mediaSettings() const override;
  bool opensOtherHostsOutside() const override {
    return (mFlag & kViewFlagOpenOtherHostsOutside) != 0;
  }
  bool isWindowMainView() const override { return mType == kViewMain; }
  BridgeRight bridgeRightOf(const platform::FrameIdentity& frame) const override;
  std::vector<platform::FrameIdentity> framesPresent() const override {
    return webView_->framesPresent();
  }
  // What the page now shown may do with the bridge, judged by its address.
  BridgeRight pageBridgeRight() const;
  // Whether this view's page may have script run in `target`'s page: a page
  // of the widget's own may, any other page only in a page of its origin.
  // A refusal is explained once per page in this page's console.
  bool mayEvaluateIn(const VAzazuzoView& target);

  platform::WebView& webView() { return *webView_; }
  EUExManager& meZOdManager() override { return *manager_; }
  BrowserServices& services() { return services_; }

  VAzazuzoController* meBrwCtrler = nullptr;
  VAzazuzoWindow* meBrwWnd = nullptr;
  WidgetPtr mwWgt;
  std::optional<std::string> muexObjName;
  std::map<std::string, int> mPageInfoDict;
  int mType;
  unsigned mFlag = 0;
  int mTopBounceState = 0;
  int mBottomBounceState = 0;
  int mAdType = 0;
  int mAdDisplayTime = 0;
  int mAdIntervalTime = 0;
  int mAdFlag = 0;
  // Told after each finished page load, once the page script has run.
  std::function<void(VAzazuzoView&)> onPageFinished;

  // --- Pull-to-refresh (VAzazuzoViewBounce.cpp) -----------------------------
  // The page's scroll view, as the web view reports it.
  void scrollViewDidScroll(const platform::ScrollState& state);
  void scrollViewDidEndDragging(const platform::ScrollState& state);
  void bounceViewStartLoadWithType(int edge);
  void bounceViewFinishLoadWithType(int edge);
  // Lets the page be pulled past its edges.
  void setBounce(platform::Bounces bounces) { webView_->setBounces(bounces); }
  // Shows the bounce view of an edge, making it on first use; `color` in
  // red, green, blue, alpha bytes.
  void showBounceView(int edge, const std::array<std::uint8_t, 4>& color, int flags);
  void hiddenBounceView(int edge);
  // Drops the bounce views (the view leaves service).
  void removeBounceViews();
  VAzazuzoViewBounceView* bounceView(int edge) const;
  std::unique_ptr<VAzazuzoViewBounceView> mTopBounceView;
  std::unique_ptr<VAzazuzoViewBounceView> mBottomBounceView;

 private:
  void installDelegate();
  void removeDelegate();
  // How far the keyboard moves the view in the current orientation.
  double keyboardShift(const platform::Rect& keyboardFrame) const;
  void finishSibling();
  void finishPopover();
  void finishAdvertisement();

  BrowserServices& services_;
  std::string lastFailure_;
  std::unique_ptr<platform::WebView> webView_;
  // Declared after the web view: plugins may still evaluate script while
  // they are destroyed, so they go first.
  std::unique_ptr<EUExManager> manager_;
  bool keyboardListening_ = false;
  double keyboardMovedBy_ = 0;
  // This view's page is the run's start page, until it loaded or failed.
  bool startPage_ = false;

  // Pull-to-refresh.
  void sendBounceState(int edge, int state);
  // Places the bounce views on the screen for the page's scroll offset.
  void placeBounceViews();
  platform::ScrollState scroll_;
};

}  // namespace corvane
