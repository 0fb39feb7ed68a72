#include "browser/VAzazuzoView.h"

#include "bridge/CBrowserWindow.h"
#include "bridge/EUExManager.h"
#include "browser/BrowserServices.h"
#include "platform/Platform.h"

namespace corvane {

VAzazuzoView::VAzazuzoView(BrowserServices& services, int type)
    : mType(type),
      services_(services),
      webView_(services.platform->createWebView()),
      manager_(std::make_unique<EUExManager>(this, *services.plugins)) {
  webView_->shouldStartLoad = [this](const platform::NavigationRequest& request) {
    if (services_.navigationDelegate == nullptr) {
      return platform::PolicyDecision::Allow;
    }
    return services_.navigationDelegate->shouldStartLoad(this, request);
  };
  webView_->onLoadStarted = [this] { notifyPageStart(); };
  webView_->onLoadFinished = [this] { notifyPageFinish(); };
  webView_->onLoadFailed = [this](const std::string& url, const std::string& message) {
    notifyPageError(url, message);
  };
  webView_->onConsoleMessage = [this](const std::string& message) {
    if (services_.consoleSink) {
      services_.consoleSink(message);
    }
  };
}

VAzazuzoView::~VAzazuzoView() {
  // Plugins end while the web view still exists, and no page event may reach
  // a half-destroyed view.
  manager_.reset();
  webView_->shouldStartLoad = nullptr;
  webView_->onLoadStarted = nullptr;
  webView_->onLoadFinished = nullptr;
  webView_->onLoadFailed = nullptr;
  webView_->onConsoleMessage = nullptr;
}

void VAzazuzoView::loadUrl(const std::string& url) {
  webView_->loadUrl(url);
}

void VAzazuzoView::loadHtml(const std::string& html, const std::string& baseUrl) {
  webView_->loadHtml(html, baseUrl);
}

void VAzazuzoView::evaluateScript(const std::string& script) {
  webView_->evaluateScriptNoResult(script);
}

std::optional<std::string> VAzazuzoView::stringByEvaluatingJavaScriptFromString(
    const std::string& script) {
  return webView_->evaluateScript(script);
}

std::string VAzazuzoView::curUrl() const {
  return webView_->currentUrl();
}

std::optional<WidgetPlace> VAzazuzoView::widgetPlace() const {
  if (!services_.widgetOfView) {
    return std::nullopt;
  }
  return services_.widgetOfView(*this);
}

void VAzazuzoView::notifyPageStart() {
  manager_->notifyDocChange();
}

void VAzazuzoView::notifyPageFinish() {
  if (services_.quorelJs != nullptr && !services_.quorelJs->empty()) {
    evaluateScript(*services_.quorelJs);
  }
  evaluateScript("window.zodOnload(0)");
  if (onPageFinished) {
    onPageFinished(*this);
  }
}

void VAzazuzoView::notifyPageError(const std::string&, const std::string&) {}

}  // namespace corvane
