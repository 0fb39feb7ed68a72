#include "platform/test/TestWebView.h"

namespace corvane::platform::test {

PolicyDecision TestWebView::requestNavigation(const std::string& url, NavigationType type,
                                              const std::string& mainDocumentUrl) {
  if (!shouldStartLoad) {
    return PolicyDecision::Allow;
  }
  NavigationRequest request{url, mainDocumentUrl.empty() ? url : mainDocumentUrl, type};
  return shouldStartLoad(request);
}

void TestWebView::playPageLoad(const std::string& url) {
  playLoadStart();
  playCommit(url);
  history_.resize(static_cast<size_t>(historyIndex_ + 1));
  history_.push_back(url);
  historyIndex_ = static_cast<int>(history_.size()) - 1;
  playLoadFinish();
}

void TestWebView::playLoadStart() {
  if (onLoadStarted) {
    onLoadStarted();
  }
}

void TestWebView::playLoadFinish() {
  if (onLoadFinished) {
    onLoadFinished();
  }
}

void TestWebView::playLoadFailure(const std::string& url, const std::string& message) {
  if (onLoadFailed) {
    onLoadFailed(url, message);
  }
}

void TestWebView::playConsoleMessage(const std::string& message, ConsoleLevel level) {
  if (onConsoleMessage) {
    onConsoleMessage(ConsoleMessage{level, message});
  }
}

std::optional<std::string> TestWebView::evaluateScriptImpl(const std::string& script) {
  evaluated_.push_back(script);
  if (scriptResult) {
    return scriptResult(script);
  }
  return std::nullopt;
}

int TestWebView::finishEvaluations() {
  int finished = 0;
  while (!unfinished_.empty()) {
    auto [script, done] = std::move(unfinished_.front());
    unfinished_.pop_front();
    ++finished;
    // The result is read when the page would run the script, not when the
    // engine asked for it.
    std::optional<std::string> result = scriptResult ? scriptResult(script) : std::nullopt;
    if (done) {
      done(std::move(result));
    }
  }
  return finished;
}

void TestWebView::goBackImpl() {
  if (canGoBackImpl()) {
    --historyIndex_;
    currentUrl_ = history_[static_cast<size_t>(historyIndex_)];
  }
}

void TestWebView::goForwardImpl() {
  if (canGoForwardImpl()) {
    ++historyIndex_;
    currentUrl_ = history_[static_cast<size_t>(historyIndex_)];
  }
}

}  // namespace corvane::platform::test
