#include "browser/VAzazuzoController.h"

#include "base/DebugLog.h"
#include "bridge/EUExManager.h"
#include "browser/BrowserServices.h"
#include "browser/VAzazuzoView.h"
#include "platform/NativeWindow.h"
#include "widget/WWidgetMgr.h"

namespace corvane {

VAzazuzoController::VAzazuzoController(BrowserServices& services, platform::NativeWindow& window)
    : services_(services), window_(window) {}

VAzazuzoController::~VAzazuzoController() {
  if (mainView_) {
    window_.removeWebView(mainView_->webView());
  }
}

void VAzazuzoController::loadView() {
  if (mwWgtMgr_ == nullptr) {
    return;
  }
  mwWgtMgr_->loadMainWidget();
  mainView_ = std::make_unique<VAzazuzoView>(services_, kViewMain);
  window_.addWebView(mainView_->webView(), window_.bounds());
  mainView_->onPageFinished = [this, told = false](VAzazuzoView&) mutable {
    if (!told && onStartPageShown) {
      told = true;
      onStartPageShown();
    }
  };
  auto main = mwWgtMgr_->mainWidget();
  if (main && main->indexUrl) {
    mainView_->loadUrl(*main->indexUrl);
  }
}

void VAzazuzoController::stopAllPages() {
  if (mainView_) {
    mainView_->webView().stopLoading();
    mainView_->meZOdManager().stopAllNetService();
  }
}

}  // namespace corvane
