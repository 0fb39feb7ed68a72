#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/WidgetPlace.h"
#include "platform/WebView.h"

namespace corvane {

class EUExManager;
struct BrowserServices;

// Role of a page view in its window.
enum ViewType {
  kViewMain = 0,
  kViewTopSibling = 1,
  kViewBottomSibling = 2,
  kViewPopover = 3,
  kViewAd = 4
};

// Flags of a page view (mFlag).
enum ViewFlag : unsigned {
  kViewFlagOpenOtherHostsOutside = 0x100,
};

// One page view: a platform web view, its plugins and its page lifecycle.
class VAzazuzoView {
 public:
  VAzazuzoView(BrowserServices& services, int type);
  ~VAzazuzoView();
  VAzazuzoView(const VAzazuzoView&) = delete;
  VAzazuzoView& operator=(const VAzazuzoView&) = delete;

  void loadUrl(const std::string& url);
  void loadHtml(const std::string& html, const std::string& baseUrl);
  // Evaluates a line without reading its result; lines run in order.
  void evaluateScript(const std::string& script);
  std::optional<std::string> stringByEvaluatingJavaScriptFromString(const std::string& script);
  // The address of the current page ("" before the first load).
  std::string curUrl() const;
  std::optional<WidgetPlace> widgetPlace() const;

  // Page lifecycle, driven by the web view's load events.
  void notifyPageStart();
  void notifyPageFinish();
  void notifyPageError(const std::string& failingUrl, const std::string& message);

  platform::WebView& webView() { return *webView_; }
  EUExManager& meZOdManager() { return *manager_; }
  BrowserServices& services() { return services_; }

  int mType;
  unsigned mFlag = 0;
  // Told after each finished page load, once the page script has run.
  std::function<void(VAzazuzoView&)> onPageFinished;

 private:
  BrowserServices& services_;
  std::unique_ptr<platform::WebView> webView_;
  // Declared after the web view: plugins may still evaluate script while
  // they are destroyed, so they go first.
  std::unique_ptr<EUExManager> manager_;
};

}  // namespace corvane
