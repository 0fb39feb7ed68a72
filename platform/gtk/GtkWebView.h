#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/WebView.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GtkNativeView.h"
#include "platform/gtk/ScriptBatch.h"
#include "platform/gtk/UnansweredEvaluations.h"
#include "platform/gtk/UserInputWatch.h"

typedef struct _GCancellable GCancellable;
typedef struct _GtkWidget GtkWidget;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitNavigationPolicyDecision WebKitNavigationPolicyDecision;
typedef struct _WebKitNetworkSession WebKitNetworkSession;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitUserContentFilter WebKitUserContentFilter;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace corvane::platform::gtk {

// A WebView backed by a WebKitWebView (WebKitGTK 6.0).
class GtkWebView final : public WebView {
 public:
  // `settings` and `session` are shared by all views of the engine. With a
  // `related` view the new one joins that view's web process and session.
  // Synchronous evaluations that run out of time are noted in `unanswered`.
  // `localFiles`, when given, are the content rules that confine which
  // local files the view's pages may load.
  GtkWebView(WebKitSettings* settings, WebKitNetworkSession* session,
             WebKitWebView* related = nullptr,
             std::shared_ptr<UnansweredEvaluations> unanswered = nullptr,
             WebKitUserContentFilter* localFiles = nullptr);
  ~GtkWebView() override;

  // The widget to place in a window. The view keeps its own reference and
  // takes the widget out of its parent when it is destroyed.
  GtkWidget* widget() const;
  WebKitWebView* webKitView() const { return view_.get(); }
  // The node that shows this view in the window's view tree; it is made on
  // first use and goes with the view.
  GtkNativeView& node();
  // How many refused navigations this view remembers; never more than
  // kRefusalsRemembered however many it refuses.
  size_t refusedNavigationsRemembered() const { return refusedUrlHashes_.size(); }
  static constexpr size_t kRefusalsRemembered = 8;

 protected:
  void loadUrlImpl(const std::string& url) override;
  void loadHtmlImpl(const std::string& html, const std::string& baseUrl) override;
  std::optional<std::string> evaluateScriptImpl(const std::string& script) override;
  void evaluateScriptNoResultImpl(const std::string& script) override;
  void evaluateScriptThenImpl(const std::string& script, EvaluationDone done) override;
  void evaluateScriptBatchedImpl(const std::string& script) override;
  void stopLoadingImpl() override;
  std::string currentUrlImpl() const override;
  bool canGoBackImpl() const override;
  bool canGoForwardImpl() const override;
  void goBackImpl() override;
  void goForwardImpl() override;
  void reloadImpl() override;
  void setBouncesImpl(Bounces bounces) override;
  void setContentInsetImpl(double top, double bottom, double seconds) override;
  std::optional<std::int64_t> lastUserInputMsImpl() const override;
  void takeKeyboardFocusImpl() override;
  std::vector<FrameIdentity> framesPresentImpl() const override;

 private:
  struct Signals;
  friend struct Signals;

  enum class DecisionKind { Navigation, NewWindow };
  void decideNavigation(WebKitNavigationPolicyDecision* decision, DecisionKind kind);
  // The main document starts loading: asks the engine about the address it
  // goes to, when that is known, and either stops the load or reports it.
  void mainDocumentStarted();
  void mainDocumentCommitted();
  void bridgeMessage(JSCValue* message);
  // Hands script to WebKit as it is.
  void sendScript(const std::string& script);
  void sendJoinedScript(const std::string& script, std::function<void()> unparsable);
  // A command message: the sending frame's id, a space, the command text.
  void bridgeCommand(const std::string& message);
  // Commands one frame issued in one task: its id, then each command.
  void bridgeCommands(JSCValue* list);
  void rememberRefusal(const std::string& url);
  // Whether `url` was refused; forgets it.
  bool forgetRefusal(const std::string& url);

  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  std::unique_ptr<UserInputWatch> inputs_;
  // Cancelled on destruction, so a synchronous evaluation waiting for this
  // view returns instead of waiting for a page that is gone.
  GObjectPtr<GCancellable> cancellable_;
  // Hooks may destroy this view; handlers check this before touching it again.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::shared_ptr<UnansweredEvaluations> unanswered_;
  // The engine's own lines on their way to the page; flushed before
  // anything else is sent to it.
  ScriptBatch batch_;

  // The frames of the page by the random id each one reported, in the
  // order they reported themselves.
  std::vector<std::pair<std::string, FrameIdentity>> frames_;
  // Where the main document's next load goes, as far as it is known: a
  // load the engine asked for itself, or the navigation the main frame
  // reported. WebKit tells the address of a load the page started only
  // when it commits.
  std::optional<std::string> ownLoad_;
  std::optional<std::string> mainFrameNavigation_;
  // A main-document load whose address was not known when it started; it
  // is decided when it commits.
  bool decideAtCommit_ = false;
  // Hashes of the main-document URLs whose navigation this view refused
  // most recently; WebKit may report them as interrupted loads, which are
  // not failures of the page. Only hashes, and only a few: a page may send
  // thousands of command URLs of megabytes each.
  std::deque<size_t> refusedUrlHashes_;
  // A URL that the engine already allowed (a new-window request loaded here).
  std::optional<std::string> preapprovedUrl_;
  // WebKit ends a failed load with a "finished" event as well.
  bool currentLoadFailed_ = false;
  // Pull-to-refresh settings, handed to every page anew.
  Bounces bounces_ = Bounces::No;
  double insetTop_ = 0;
  double insetBottom_ = 0;
  void sendScrollSettings(double seconds);
  // Last, so it leaves the view tree before the widget goes.
  std::unique_ptr<GtkNativeView> node_;
};

}  // namespace corvane::platform::gtk
