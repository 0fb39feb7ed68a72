#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::platform {

// How a navigation was started. `Other` is a navigation that page script
// started (location.href, a frame's src, form.submit() from script).
enum class NavigationType {
  LinkClicked,
  FormSubmitted,
  BackForward,
  Reload,
  FormResubmitted,
  Other
};

enum class PolicyDecision { Allow, Cancel };

// How severe a line a page wrote to its console is. Errors the page did not
// catch (uncaught exceptions, unhandled rejections, resources that failed to
// load) arrive as errors.
enum class ConsoleLevel { Log, Warning, Error };

struct ConsoleMessage {
  ConsoleLevel level = ConsoleLevel::Log;
  std::string text;
};

// A navigation of any frame of the page, as the web engine asks about it.
// The engine does not say which frame it is for: decisions that concern only
// the main document are taken when the main document starts loading
// (shouldStartMainDocument).
struct NavigationRequest {
  std::string url;
  NavigationType type = NavigationType::Other;
};

// A frame of the page as the frame itself reports it from a script world
// that page script cannot reach, so neither field can be forged by the page.
struct FrameIdentity {
  bool mainFrame = false;
  // The frame document's address.
  std::string url;
  // The frame document's security origin in its serialised form
  // ("https://example.com", "null" for opaque origins such as local files).
  std::string origin;
  bool operator==(const FrameIdentity&) const = default;
};

// Where the page's scroll view stands, in points, as pull-to-refresh reads
// it. `offset` is the content offset: the page's own scroll position plus
// how far the user pulled it past an edge (negative above the top, beyond
// contentHeight - viewHeight below the bottom).
struct ScrollState {
  double offset = 0;
  double contentHeight = 0;
  double viewHeight = 0;
  // The user is pulling (a drag, or wheel or touchpad scrolling).
  bool dragging = false;
};

enum class ScrollEvent { Scrolled, DragEnded };
enum class Bounces { No, Yes };

// The longest a synchronous evaluation waits for its result. A page that
// loops or blocks must not hold the engine (or its exit) for longer.
inline constexpr std::chrono::milliseconds kSyncEvaluationLimit{2000};

// One page view of the platform. The engine drives it through the public
// methods and listens through the hooks; every hook is called on the main
// context. Implementations override the protected *Impl methods only.
class WebView {
 public:
  virtual ~WebView() = default;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  void loadUrl(const std::string& url) { loadUrlImpl(url); }
  void loadHtml(const std::string& html, const std::string& baseUrl) {
    loadHtmlImpl(html, baseUrl);
  }
  // Evaluates script and waits for its result as text (absent when the
  // script threw, the result cannot be read, or no result came within
  // kSyncEvaluationLimit). Keeps the main context running while it waits.
  std::optional<std::string> evaluateScript(const std::string& script) {
    return evaluateScriptImpl(script);
  }
  using EvaluationDone = std::function<void(std::optional<std::string> result)>;
  // Evaluates script and hands its result (absent as above, without a time
  // bound) to `done` on the main context, never inside this call and never
  // after the view is destroyed. Runs in order with the other evaluations.
  void evaluateScriptThen(const std::string& script, EvaluationDone done) {
    evaluateScriptThenImpl(script, std::move(done));
  }
  // Evaluates script without reading a result. Lines sent this way run in the
  // page in the order they were sent, and in order with evaluateScript.
  void evaluateScriptNoResult(const std::string& script) { evaluateScriptNoResultImpl(script); }
  // Like evaluateScriptNoResult, for the engine's own lines (callbacks,
  // events): the view may join it with the lines sent around it into one
  // evaluation. Each line still runs on its own, in the order sent and in
  // order with every other evaluation and load; nothing is reported when it
  // throws. Never for script a page supplied, which may not even parse.
  void evaluateScriptBatched(const std::string& script) { evaluateScriptBatchedImpl(script); }
  void stopLoading() { stopLoadingImpl(); }
  std::string currentUrl() const { return currentUrlImpl(); }
  bool canGoBack() const { return canGoBackImpl(); }
  bool canGoForward() const { return canGoForwardImpl(); }
  void goBack() { goBackImpl(); }
  void goForward() { goForwardImpl(); }
  void reload() { reloadImpl(); }
  // When the user last pressed a pointer button, touched or pressed a key
  // in this view, on the run loop's clock (MainLoop::nowMs); absent before
  // the first such input. Script cannot make these inputs, so a recent one
  // tells that the user, not the page alone, started what follows.
  std::optional<std::int64_t> lastUserInputMs() const { return lastUserInputMsImpl(); }
  // Gives the view the keyboard, as a click into it would.
  void takeKeyboardFocus() { takeKeyboardFocusImpl(); }

  // Asked before every navigation (main document and frames, which the web
  // engine does not tell apart); absent means allow.
  std::function<PolicyDecision(const NavigationRequest&)> shouldStartLoad;
  // Asked when the main document starts loading a new document, with the
  // address it is going to; never for a navigation inside the same document
  // (a fragment, history.pushState). Cancel stops that load and keeps the
  // current page. Absent means allow.
  std::function<PolicyDecision(const std::string& url)> shouldStartMainDocument;
  // A main-document load the engine allowed has started.
  std::function<void()> onLoadStarted;
  std::function<void()> onLoadFinished;
  std::function<void(const std::string& failingUrl, const std::string& message)> onLoadFailed;
  // A command the bridge script of a frame handed over, with the frame that
  // sent it. Commands arrive exactly once each, in the order they were sent.
  std::function<void(const std::string& command, const FrameIdentity& frame)> onCommand;
  // The frames the page shows now, the main frame included, as each
  // reported itself when its document started.
  std::vector<FrameIdentity> framesPresent() const { return framesPresentImpl(); }
  // A message the page wrote to its console, one line each.
  std::function<void(const ConsoleMessage& message)> onConsoleMessage;

  // Pull-to-refresh. With bounces on, the user can pull the page past its
  // top and bottom edges (only where the page is scrolled to that edge);
  // it springs back to its content inset when let go. Kept across loads.
  void setBounces(Bounces bounces) { setBouncesImpl(bounces); }
  // Gaps held open above and below the content while not pulled, e.g. while
  // a pulled page reloads its data; changes are eased over `seconds`.
  void setContentInset(double top, double bottom, double seconds) {
    setContentInsetImpl(top, bottom, seconds);
  }
  // Every change of the scroll position while bounces are on, and the end
  // of each pull.
  std::function<void(ScrollEvent event, const ScrollState& state)> onScroll;

 protected:
  WebView() = default;

  virtual void loadUrlImpl(const std::string& url) = 0;
  virtual void loadHtmlImpl(const std::string& html, const std::string& baseUrl) = 0;
  virtual std::optional<std::string> evaluateScriptImpl(const std::string& script) = 0;
  virtual void evaluateScriptNoResultImpl(const std::string& script) = 0;
  virtual void evaluateScriptThenImpl(const std::string& script, EvaluationDone done) = 0;
  virtual void evaluateScriptBatchedImpl(const std::string& script) {
    evaluateScriptNoResultImpl(script);
  }
  virtual void stopLoadingImpl() = 0;
  virtual std::string currentUrlImpl() const = 0;
  virtual bool canGoBackImpl() const = 0;
  virtual bool canGoForwardImpl() const = 0;
  virtual void goBackImpl() = 0;
  virtual void goForwardImpl() = 0;
  virtual void reloadImpl() = 0;
  virtual void setBouncesImpl(Bounces bounces) = 0;
  virtual void setContentInsetImpl(double top, double bottom, double seconds) = 0;
  virtual std::optional<std::int64_t> lastUserInputMsImpl() const { return std::nullopt; }
  // Views that cannot take the keyboard ignore the request.
  virtual void takeKeyboardFocusImpl() {}
  virtual std::vector<FrameIdentity> framesPresentImpl() const = 0;
};

}  // namespace corvane::platform
