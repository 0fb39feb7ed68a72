/*
 * Plays the web engine's side of a web view: the play methods call the hooks the engine installed,
 * and the Impl methods record or answer what the engine asks. The current address is set by a
 * commit or by moving through history, and frame identities and navigation decisions are derived
 * from it. Hooks that are not set are skipped. Scripts evaluated with a completion wait in a queue
 * until finishEvaluations runs them.
 */
#include "platform/test/TestWebView.h"

namespace corvane::platform::test {

PolicyDecision TestWebView::requestNavigation(const std::string& url, NavigationType type,
                                              const std::string& mainDocumentUrl) {
  // A Cancel here ends the matter, and the main-document hook is not asked.
  if (shouldStartLoad && shouldStartLoad(NavigationRequest{url, type}) == PolicyDecision::Cancel) {
    return PolicyDecision::Cancel;
  }
  // Going from page#a to page#b is the same document, since both are equal up to the '#', so only
  // the first hook is asked. An address without '#' counts as a new document even when it equals
  // the current one.
  const bool mainDocument = mainDocumentUrl.empty() || mainDocumentUrl == url;
  // A web engine starts no document for a navigation inside the current one.
  const bool sameDocument =
      url.find('#') != std::string::npos &&
      url.substr(0, url.find('#')) == currentUrl_.substr(0, currentUrl_.find('#'));
  if (!mainDocument || sameDocument || !shouldStartMainDocument) {
    return PolicyDecision::Allow;
  }
  return shouldStartMainDocument(url);
}

void TestWebView::playCommand(const std::string& command, std::optional<FrameIdentity> frame) {
  if (onCommand) {
    onCommand(command, frame ? *frame : mainFrameAt(currentUrl_));
  }
}

FrameIdentity TestWebView::mainFrameAt(const std::string& url) {
  FrameIdentity frame = subFrameAt(url);
  frame.mainFrame = true;
  return frame;
}

FrameIdentity TestWebView::subFrameAt(const std::string& url) {
  // Web pages have their scheme, host and port as origin; local files and
  // everything else an opaque one.
  std::string origin = "null";
  for (const char* scheme : {"http://", "https://"}) {
    if (url.starts_with(scheme)) {
      const size_t end = url.find_first_of("/?#", std::string(scheme).size());
      origin = url.substr(0, end);
    }
  }
  return FrameIdentity{false, url, origin};
}

void TestWebView::playPageLoad(const std::string& url) {
  playLoadStart();
  playCommit(url);
  // A new load drops the forward entries: with three entries and index 0, one is kept, the new one
  // is added and the index becomes 1. This happens before the finish hook, which therefore sees
  // the updated history.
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
  // Recorded before scriptResult runs, so that hook already finds its own script in evaluated().
  evaluated_.push_back(script);
  if (scriptResult) {
    return scriptResult(script);
  }
  return std::nullopt;
}

int TestWebView::finishEvaluations() {
  int finished = 0;
  while (!unfinished_.empty()) {
    // Moved out and popped before the callback runs, because the callback may add further
    // evaluations to the same queue.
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
  // Only the index and the current address move; no load hook is called.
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
