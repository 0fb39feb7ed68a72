#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/WebView.h"
#include "platform/test/TestViewTree.h"

namespace corvane::platform::test {

// A web view without a web engine. It records every line of script the
// engine evaluates, in order, and lets a test play the part of the page:
// starting, finishing and failing loads, and asking navigation decisions.
class TestWebView final : public WebView {
 public:
  TestWebView() = default;

  // Everything evaluated so far, in order, from both evaluate calls.
  const std::vector<std::string>& evaluated() const { return evaluated_; }
  void clearEvaluated() { evaluated_.clear(); }
  // Answers evaluateScript and evaluateScriptThen; absent by default.
  std::function<std::optional<std::string>(const std::string&)> scriptResult;
  // Evaluations started with evaluateScriptThen wait until the test lets
  // them finish, the way a real page answers later. Finishes them in order,
  // also those started meanwhile; returns how many finished.
  int finishEvaluations();
  size_t unfinishedEvaluations() const { return unfinished_.size(); }

  // Addresses requested with loadUrl, and HTML given with loadHtml.
  const std::vector<std::string>& requestedUrls() const { return requestedUrls_; }
  const std::vector<std::pair<std::string, std::string>>& loadedHtml() const { return loadedHtml_; }
  int stopCount() const { return stopCount_; }

  // Asks the engine's navigation decision as the web engine would: first
  // the decision every frame's navigation gets, then, for a main-document
  // load (`mainDocumentUrl` empty or equal to `url`) that it allowed, the
  // decision at the start of the main document's load. `mainDocumentUrl`
  // is the top page's address when the request is a frame's. Allow when no
  // decision hook is set. The load itself is played with playLoadStart.
  PolicyDecision requestNavigation(const std::string& url, NavigationType type,
                                   const std::string& mainDocumentUrl = {});
  // Plays the page's bridge script handing over a command; by default it
  // comes from the main frame of the current page.
  void playCommand(const std::string& command, std::optional<FrameIdentity> frame = std::nullopt);
  // The frames of the page, as they reported themselves. A committed page
  // starts with its main frame only.
  std::vector<FrameIdentity> frames;
  // The main frame of the page at `url`, with its origin as a web engine
  // serialises it.
  static FrameIdentity mainFrameAt(const std::string& url);
  static FrameIdentity subFrameAt(const std::string& url);
  // Plays a whole page load: start, commit to `url`, finish.
  void playPageLoad(const std::string& url);
  void playLoadStart();
  void playCommit(const std::string& url) {
    currentUrl_ = url;
    frames = {mainFrameAt(url)};
  }
  void playLoadFinish();
  void playLoadFailure(const std::string& url, const std::string& message);
  void playConsoleMessage(const std::string& message, ConsoleLevel level = ConsoleLevel::Log);

  // What lastUserInputMs answers: the time of the user's last input as the
  // test plays it.
  std::optional<std::int64_t> userInputAtMs;

  // The node that shows this view in the test view tree.
  TestViewNode& node() { return node_; }

  // Plays the page's scroll view: a move to `state`, or the end of a pull.
  void playScroll(const ScrollState& state) {
    if (onScroll) {
      onScroll(ScrollEvent::Scrolled, state);
    }
  }
  void playDragEnd(const ScrollState& state) {
    if (onScroll) {
      onScroll(ScrollEvent::DragEnded, state);
    }
  }
  // What the engine set last.
  Bounces bounces = Bounces::No;
  struct Inset {
    double top = 0;
    double bottom = 0;
    double seconds = 0;
    bool operator==(const Inset&) const = default;
  };
  Inset contentInset;
  // How often the engine gave this view the keyboard.
  int keyboardFocusCount = 0;

 protected:
  void loadUrlImpl(const std::string& url) override { requestedUrls_.push_back(url); }
  void loadHtmlImpl(const std::string& html, const std::string& baseUrl) override {
    loadedHtml_.emplace_back(html, baseUrl);
  }
  std::optional<std::string> evaluateScriptImpl(const std::string& script) override;
  void evaluateScriptNoResultImpl(const std::string& script) override {
    evaluated_.push_back(script);
  }
  void evaluateScriptThenImpl(const std::string& script, EvaluationDone done) override {
    evaluated_.push_back(script);
    unfinished_.push_back({script, std::move(done)});
  }
  void stopLoadingImpl() override { ++stopCount_; }
  std::string currentUrlImpl() const override { return currentUrl_; }
  bool canGoBackImpl() const override { return historyIndex_ > 0; }
  bool canGoForwardImpl() const override {
    return historyIndex_ + 1 < static_cast<int>(history_.size());
  }
  void goBackImpl() override;
  void goForwardImpl() override;
  void reloadImpl() override { requestedUrls_.push_back(currentUrl_); }
  void setBouncesImpl(Bounces value) override { bounces = value; }
  void setContentInsetImpl(double top, double bottom, double seconds) override {
    contentInset = {top, bottom, seconds};
  }
  std::optional<std::int64_t> lastUserInputMsImpl() const override { return userInputAtMs; }
  void takeKeyboardFocusImpl() override { ++keyboardFocusCount; }
  std::vector<FrameIdentity> framesPresentImpl() const override { return frames; }

 private:
  std::vector<std::string> evaluated_;
  std::deque<std::pair<std::string, EvaluationDone>> unfinished_;
  std::vector<std::string> requestedUrls_;
  std::vector<std::pair<std::string, std::string>> loadedHtml_;
  std::vector<std::string> history_;
  int historyIndex_ = -1;
  std::string currentUrl_;
  int stopCount_ = 0;
  TestViewNode node_{TestViewNode::Kind::Web};
};

}  // namespace corvane::platform::test
