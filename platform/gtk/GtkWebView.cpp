#include "platform/gtk/GtkWebView.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "base/DebugLog.h"
#include "platform/gtk/PageScripts.h"
#include "platform/gtk/ScrollScript.h"

namespace corvane::platform::gtk {
namespace {

NavigationType toNavigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationType::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return NavigationType::Other;
}

std::string orEmpty(const char* text) {
  return text ? std::string(text) : std::string();
}

std::string messageText(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
    return {};
  }
  char* text = jsc_value_to_string(value);
  std::string result = orEmpty(text);
  g_free(text);
  return result;
}

// The text of an evaluation's result; absent for a script that threw, a
// result that cannot be passed back, or a view that went away.
std::optional<std::string> evaluationResult(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  std::optional<std::string> text;
  if (error) {
    g_error_free(error);
  } else if (value && !jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
    char* raw = jsc_value_to_string(value);
    text = orEmpty(raw);
    g_free(raw);
  }
  if (value) {
    g_object_unref(value);
  }
  return text;
}

// The page helper posts {level, text}; anything else is a plain log line.
ConsoleMessage consoleMessageOf(JSCValue* value) {
  if (!value || !jsc_value_is_object(value)) {
    return ConsoleMessage{ConsoleLevel::Log, messageText(value)};
  }
  auto property = [value](const char* name) {
    JSCValue* field = jsc_value_object_get_property(value, name);
    std::string text = messageText(field);
    if (field) {
      g_object_unref(field);
    }
    return text;
  };
  const std::string level = property("level");
  ConsoleMessage message{ConsoleLevel::Log, property("text")};
  if (level == "error") {
    message.level = ConsoleLevel::Error;
  } else if (level == "warn") {
    message.level = ConsoleLevel::Warning;
  }
  return message;
}

struct PendingResult {
  bool done = false;
  std::optional<std::string> text;
};

void onEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<PendingResult>> holder(
      static_cast<std::shared_ptr<PendingResult>*>(data));
  PendingResult& pending = **holder;
  pending.text = evaluationResult(source, result);
  pending.done = true;
}

// An evaluation whose result goes to the engine's completion, unless the
// view that asked is gone by then.
struct PendingCompletion {
  WebView::EvaluationDone done;
  std::shared_ptr<bool> alive;
};

void onEvaluatedThen(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCompletion> pending(static_cast<PendingCompletion*>(data));
  std::optional<std::string> text = evaluationResult(source, result);
  if (*pending->alive && pending->done) {
    pending->done(std::move(text));
  }
}

struct PendingBatch {
  std::function<void()> unparsable;
  std::shared_ptr<bool> alive;
};

void onBatchEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingBatch> pending(static_cast<PendingBatch*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value != nullptr) {
    g_object_unref(value);
  }
  // Lines that throw are caught inside the batch, so an exception reaching
  // here means the batch did not parse and none of it ran.
  const bool unparsable =
      error != nullptr && error->domain == WEBKIT_JAVASCRIPT_ERROR &&
      std::string_view(error->message).find("SyntaxError") != std::string_view::npos;
  if (error != nullptr) {
    g_error_free(error);
  }
  if (unparsable && *pending->alive) {
    systemLog("corvane: a batch of callbacks did not parse; sending its lines one by one");
    pending->unparsable();
  }
}

bool isPolicyInterruption(const GError* error) {
  return g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

// The main frame reports where it navigates through the navigation API's
// "navigate" event: WebKit's own load events name the address of a load the
// page started only once it has replaced the page.
void enableNavigationEvents(WebKitSettings* settings) {
  if (settings == nullptr) {
    return;
  }
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "NavigationAPI") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
  webkit_feature_list_unref(features);
}

std::string stringProperty(JSCValue* object, const char* name) {
  JSCValue* field = jsc_value_object_get_property(object, name);
  std::string text = jsc_value_is_string(field) ? messageText(field) : std::string();
  g_object_unref(field);
  return text;
}

}  // namespace

struct GtkWebView::Signals {
  static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    static_cast<GtkWebView*>(data)->decideNavigation(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision),
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? DecisionKind::NewWindow
                                                              : DecisionKind::Navigation);
    return TRUE;
  }

  static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        self->currentLoadFailed_ = false;
        self->mainDocumentStarted();
        break;
      case WEBKIT_LOAD_COMMITTED:
        self->refusedUrlHashes_.clear();
        self->mainDocumentCommitted();
        break;
      case WEBKIT_LOAD_FINISHED: {
        // Each page starts with the view's scroll settings; pages of a view
        // that never asked for them keep their plain scrolling untouched.
        if (self->bounces_ == Bounces::Yes || self->insetTop_ != 0 || self->insetBottom_ != 0) {
          self->sendScrollSettings(0);
        }
        const bool failed = std::exchange(self->currentLoadFailed_, false);
        if (!failed && self->onLoadFinished) {
          self->onLoadFinished();
        }
        break;
      }
      case WEBKIT_LOAD_REDIRECTED:
        break;
    }
  }

  static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, char* failingUri, GError* error,
                             gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    self->currentLoadFailed_ = true;
    const std::string url = orEmpty(failingUri);
    // A cancelled load was abandoned on purpose: stopped, refused by the
    // navigation decision, or replaced by a newer load that reports its own
    // outcome. None of these is a failure of the page.
    const bool cancelled =
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
    const bool refused = isPolicyInterruption(error) && self->forgetRefusal(url);
    if (!cancelled && !refused && self->onLoadFailed) {
      self->onLoadFailed(url, error ? orEmpty(error->message) : std::string());
    }
    // Handled: the engine shows its own error page where it wants one,
    // instead of WebKit's.
    return TRUE;
  }

  static void consoleMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (self->onConsoleMessage) {
      self->onConsoleMessage(consoleMessageOf(value));
    }
  }

  static void bridgeMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    static_cast<GtkWebView*>(data)->bridgeMessage(value);
  }

  static void scrolled(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (!jsc_value_is_object(value)) {
      return;
    }
    auto number = [value](const char* name) {
      JSCValue* field = jsc_value_object_get_property(value, name);
      const double result = jsc_value_is_number(field) ? jsc_value_to_double(field) : 0;
      g_object_unref(field);
      return result;
    };
    auto flag = [value](const char* name) {
      JSCValue* field = jsc_value_object_get_property(value, name);
      const bool result = jsc_value_to_boolean(field);
      g_object_unref(field);
      return result;
    };
    const ScrollState state{number("o"), number("h"), number("b"), flag("dragging")};
    const bool ended = flag("ended");
    if (self->onScroll) {
      const std::shared_ptr<bool> alive = self->alive_;
      self->onScroll(ended ? ScrollEvent::DragEnded : ScrollEvent::Scrolled, state);
      if (!*alive) {
        return;
      }
    }
    // A released page eases to the gaps the engine holds open now.
    if (ended) {
      self->sendScrollSettings(0.2);
    }
  }
};

GtkWebView::GtkWebView(WebKitSettings* settings, WebKitNetworkSession* session,
                       WebKitWebView* related, std::shared_ptr<UnansweredEvaluations> unanswered,
                       WebKitUserContentFilter* localFiles)
    : content_(webkit_user_content_manager_new()),
      cancellable_(g_cancellable_new()),
      unanswered_(std::move(unanswered)),
      batch_({.send = [this](const std::string& script) { sendScript(script); },
              .sendJoined =
                  [this](const std::string& script, std::function<void()> unparsable) {
                    sendJoinedScript(script, std::move(unparsable));
                  }}) {
  if (localFiles != nullptr) {
    webkit_user_content_manager_add_filter(content_.get(), localFiles);
  }
  WebKitUserScript* helper = webkit_user_script_new(
      std::string(pageHelperScript()).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.get(), helper);
  webkit_user_script_unref(helper);
  webkit_user_content_manager_register_script_message_handler(content_.get(), kConsoleHandler,
                                                              nullptr);
  g_signal_connect(content_.get(), "script-message-received::corvaneConsole",
                   G_CALLBACK(Signals::consoleMessage), this);
  // Commands and frame identities travel in the engine's own script world,
  // which page script cannot reach: what arrives there is what the frame
  // really is.
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      std::string(bridgeWorldScript()).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.get(), bridge);
  webkit_user_script_unref(bridge);
  webkit_user_content_manager_register_script_message_handler(content_.get(), kBridgeHandler,
                                                              kBridgeWorld);
  g_signal_connect(content_.get(), "script-message-received::corvane",
                   G_CALLBACK(Signals::bridgeMessage), this);
  enableNavigationEvents(settings);
  WebKitUserScript* scroll = webkit_user_script_new(
      std::string(pageScrollScript()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.get(), scroll);
  webkit_user_script_unref(scroll);
  webkit_user_content_manager_register_script_message_handler(content_.get(), kScrollHandler,
                                                              nullptr);
  g_signal_connect(content_.get(), "script-message-received::corvaneScroll",
                   G_CALLBACK(Signals::scrolled), this);

  // A related view takes its session from the view it is related to, and
  // WebKit refuses both at once.
  view_ = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "related-view", related,
                             "user-content-manager", content_.get(), nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "network-session", session,
                             "user-content-manager", content_.get(), nullptr)));
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(Signals::decidePolicy), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(Signals::loadChanged), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(Signals::loadFailed), this);
  inputs_ = std::make_unique<UserInputWatch>(GTK_WIDGET(view_.get()));
}

std::optional<std::int64_t> GtkWebView::lastUserInputMsImpl() const {
  return inputs_->lastInputMs();
}

GtkWebView::~GtkWebView() {
  *alive_ = false;
  g_cancellable_cancel(cancellable_.get());
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  GtkWidget* widget = GTK_WIDGET(view_.get());
  if (GtkWidget* parent = gtk_widget_get_parent(widget); parent && GTK_IS_FIXED(parent)) {
    gtk_fixed_remove(GTK_FIXED(parent), widget);
  }
}

GtkWidget* GtkWebView::widget() const {
  return GTK_WIDGET(view_.get());
}

GtkNativeView& GtkWebView::node() {
  if (!node_) {
    node_ = std::make_unique<GtkNativeView>(widget());
  }
  return *node_;
}

void GtkWebView::decideNavigation(WebKitNavigationPolicyDecision* decision, DecisionKind kind) {
  const bool newWindow = kind == DecisionKind::NewWindow;
  WebKitPolicyDecision* policy = WEBKIT_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string url = orEmpty(webkit_uri_request_get_uri(request));
  const NavigationType type =
      toNavigationType(webkit_navigation_action_get_navigation_type(action));

  if (!newWindow && preapprovedUrl_ == url) {
    preapprovedUrl_.reset();
    webkit_policy_decision_use(policy);
    return;
  }

  // WebKitGTK names no frame here: the decision covers what applies to
  // every frame, and the main document's own rules wait for its load to
  // start (mainDocumentStarted).
  NavigationRequest navigation{url, type};
  PolicyDecision answer = PolicyDecision::Allow;
  if (shouldStartLoad) {
    auto alive = alive_;
    answer = shouldStartLoad(navigation);
    if (!*alive) {
      // The engine closed this view while deciding; nothing loads into it.
      webkit_policy_decision_ignore(policy);
      return;
    }
  }

  if (answer == PolicyDecision::Cancel) {
    // What is refused here never starts, so it must not be taken for the
    // address of a later load.
    if (ownLoad_ == url) {
      ownLoad_.reset();
    }
    if (mainFrameNavigation_ == url) {
      mainFrameNavigation_.reset();
    }
    if (!newWindow) {
      rememberRefusal(url);
    }
    webkit_policy_decision_ignore(policy);
    return;
  }
  if (!newWindow) {
    webkit_policy_decision_use(policy);
    return;
  }
  // The engine has one page per view and no second window: like a phone's
  // web view, the page a link or script meant for a new window loads here.
  webkit_policy_decision_ignore(policy);
  if (!url.empty() && url != "about:blank") {
    preapprovedUrl_ = url;
    ownLoad_ = url;
    webkit_web_view_load_request(view_.get(), request);
  }
}

void GtkWebView::rememberRefusal(const std::string& url) {
  // A refused load reports its interruption soon after it was refused, so
  // the oldest refusals are the ones to forget.
  if (refusedUrlHashes_.size() == kRefusalsRemembered) {
    refusedUrlHashes_.pop_front();
  }
  refusedUrlHashes_.push_back(std::hash<std::string>{}(url));
}

bool GtkWebView::forgetRefusal(const std::string& url) {
  auto it =
      std::find(refusedUrlHashes_.begin(), refusedUrlHashes_.end(), std::hash<std::string>{}(url));
  if (it == refusedUrlHashes_.end()) {
    return false;
  }
  refusedUrlHashes_.erase(it);
  return true;
}

void GtkWebView::mainDocumentStarted() {
  std::optional<std::string> target = std::exchange(ownLoad_, std::nullopt);
  if (!target) {
    target = std::exchange(mainFrameNavigation_, std::nullopt);
  }
  mainFrameNavigation_.reset();
  decideAtCommit_ = !target.has_value();
  if (target && shouldStartMainDocument) {
    auto alive = alive_;
    const PolicyDecision answer = shouldStartMainDocument(*target);
    if (!*alive) {
      return;
    }
    if (answer == PolicyDecision::Cancel) {
      // Stopping a load that has not committed keeps the current page,
      // its script and its state. The engine may have started a load of
      // its own instead, which is not stopped.
      if (!ownLoad_) {
        rememberRefusal(*target);
        webkit_web_view_stop_loading(view_.get());
      }
      return;
    }
  }
  if (onLoadStarted) {
    onLoadStarted();
  }
}

void GtkWebView::mainDocumentCommitted() {
  if (!std::exchange(decideAtCommit_, false) || !shouldStartMainDocument) {
    return;
  }
  // A load whose address was not known at its start (a page of another
  // origin navigating this one does not report it): decided now, which
  // can no longer keep the page it replaced; a refusal goes back to it.
  const std::string url = currentUrlImpl();
  auto alive = alive_;
  const PolicyDecision answer = shouldStartMainDocument(url);
  if (!*alive || answer == PolicyDecision::Allow || ownLoad_) {
    return;
  }
  webkit_web_view_stop_loading(view_.get());
  if (webkit_web_view_can_go_back(view_.get())) {
    goBackImpl();
  } else {
    loadUrlImpl("about:blank");
  }
}

void GtkWebView::bridgeMessage(JSCValue* message) {
  if (message != nullptr && jsc_value_is_string(message)) {
    bridgeCommand(messageText(message));
    return;
  }
  if (message != nullptr && jsc_value_is_array(message)) {
    bridgeCommands(message);
    return;
  }
  if (message == nullptr || !jsc_value_is_object(message)) {
    return;
  }
  const std::string kind = stringProperty(message, "kind");
  const std::string id = stringProperty(message, "id");
  JSCValue* topField = jsc_value_object_get_property(message, "top");
  FrameIdentity frame{jsc_value_to_boolean(topField) != 0, stringProperty(message, "url"),
                      stringProperty(message, "origin")};
  g_object_unref(topField);
  if (kind == "frame") {
    // A main document that starts ends every frame of the one before it,
    // whether or not they said goodbye.
    if (frame.mainFrame) {
      frames_.clear();
    }
    std::erase_if(frames_, [&](const auto& entry) { return entry.first == id; });
    frames_.emplace_back(id, std::move(frame));
  } else if (kind == "gone") {
    std::erase_if(frames_, [&](const auto& entry) { return entry.first == id; });
  } else if (kind == "navigate" && frame.mainFrame) {
    mainFrameNavigation_ = frame.url;
  }
}

void GtkWebView::bridgeCommand(const std::string& message) {
  const auto space = message.find(' ');
  if (space == std::string::npos || !onCommand) {
    return;
  }
  const std::string_view id(message.data(), space);
  // A frame that said goodbye, or never said hello, sends nothing.
  const auto frame =
      std::ranges::find_if(frames_, [&](const auto& entry) { return entry.first == id; });
  if (frame != frames_.end()) {
    // A copy: the command may close this view, frames and all.
    const FrameIdentity sender = frame->second;
    onCommand(message.substr(space + 1), sender);
  }
}

void GtkWebView::bridgeCommands(JSCValue* list) {
  JSCValue* lengthField = jsc_value_object_get_property(list, "length");
  const auto length = static_cast<guint>(std::max(0, jsc_value_to_int32(lengthField)));
  g_object_unref(lengthField);
  if (length < 2 || !onCommand) {
    return;
  }
  auto element = [&](guint index) {
    JSCValue* value = jsc_value_object_get_property_at_index(list, index);
    std::string text = jsc_value_is_string(value) ? messageText(value) : std::string();
    g_object_unref(value);
    return text;
  };
  const std::string id = element(0);
  const auto frame =
      std::ranges::find_if(frames_, [&](const auto& entry) { return entry.first == id; });
  if (frame == frames_.end()) {
    return;
  }
  // Copies: a command may close this view, frames and all.
  const FrameIdentity sender = frame->second;
  const std::shared_ptr<bool> alive = alive_;
  for (guint index = 1; index < length; ++index) {
    std::string command = element(index);
    if (!*alive || !onCommand) {
      return;
    }
    onCommand(command, sender);
  }
}

std::vector<FrameIdentity> GtkWebView::framesPresentImpl() const {
  std::vector<FrameIdentity> frames;
  frames.reserve(frames_.size());
  for (const auto& entry : frames_) {
    frames.push_back(entry.second);
  }
  return frames;
}

void GtkWebView::loadUrlImpl(const std::string& url) {
  batch_.flush();
  ownLoad_ = url;
  webkit_web_view_load_uri(view_.get(), url.c_str());
}

void GtkWebView::loadHtmlImpl(const std::string& html, const std::string& baseUrl) {
  batch_.flush();
  ownLoad_ = baseUrl.empty() ? std::string("about:blank") : baseUrl;
  webkit_web_view_load_html(view_.get(), html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
}

std::optional<std::string> GtkWebView::evaluateScriptImpl(const std::string& script) {
  batch_.flush();
  auto pending = std::make_shared<PendingResult>();
  webkit_web_view_evaluate_javascript(
      view_.get(), script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
      cancellable_.get(), onEvaluated, new std::shared_ptr<PendingResult>(pending));
  // Everything else keeps running while we wait, including handlers that
  // may destroy this view; from here on only `pending` is touched. A page
  // stuck in a loop never answers, so the wait has a bound; the answer that
  // may still come later lands in `pending`, which it shares.
  GMainContext* context = g_main_context_default();
  bool timedOut = false;
  GSource* limit = g_timeout_source_new(static_cast<guint>(kSyncEvaluationLimit.count()));
  g_source_set_callback(
      limit,
      +[](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      &timedOut, nullptr);
  g_source_attach(limit, context);
  while (!pending->done && !timedOut) {
    g_main_context_iteration(context, TRUE);
  }
  g_source_destroy(limit);
  g_source_unref(limit);
  if (!pending->done && unanswered_) {
    unanswered_->add(std::shared_ptr<const bool>(pending, &pending->done));
  }
  return pending->done ? pending->text : std::nullopt;
}

void GtkWebView::evaluateScriptThenImpl(const std::string& script, EvaluationDone done) {
  batch_.flush();
  webkit_web_view_evaluate_javascript(
      view_.get(), script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
      cancellable_.get(), onEvaluatedThen, new PendingCompletion{std::move(done), alive_});
}

void GtkWebView::evaluateScriptNoResultImpl(const std::string& script) {
  batch_.flush();
  sendScript(script);
}

void GtkWebView::evaluateScriptBatchedImpl(const std::string& script) {
  batch_.add(script);
}

void GtkWebView::sendScript(const std::string& script) {
  // Without a callback WebKit does not serialise the result back, and the
  // explicit length spares it measuring texts that run to megabytes.
  webkit_web_view_evaluate_javascript(view_.get(), script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void GtkWebView::sendJoinedScript(const std::string& script, std::function<void()> unparsable) {
  // The batch's value is a plain 0, cheap to bring back; what matters is
  // whether it parsed.
  const std::string withValue = script + "\n0";
  webkit_web_view_evaluate_javascript(
      view_.get(), withValue.data(), static_cast<gssize>(withValue.size()), nullptr, nullptr,
      cancellable_.get(), onBatchEvaluated, new PendingBatch{std::move(unparsable), alive_});
}

void GtkWebView::stopLoadingImpl() {
  batch_.flush();
  webkit_web_view_stop_loading(view_.get());
}

std::string GtkWebView::currentUrlImpl() const {
  return orEmpty(webkit_web_view_get_uri(view_.get()));
}

bool GtkWebView::canGoBackImpl() const {
  return webkit_web_view_can_go_back(view_.get());
}

bool GtkWebView::canGoForwardImpl() const {
  return webkit_web_view_can_go_forward(view_.get());
}

void GtkWebView::goBackImpl() {
  batch_.flush();
  if (canGoBackImpl()) {
    WebKitBackForwardListItem* item =
        webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view_.get()));
    ownLoad_ = item ? orEmpty(webkit_back_forward_list_item_get_uri(item)) : std::string();
    webkit_web_view_go_back(view_.get());
  }
}

void GtkWebView::goForwardImpl() {
  batch_.flush();
  if (canGoForwardImpl()) {
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_forward_item(
        webkit_web_view_get_back_forward_list(view_.get()));
    ownLoad_ = item ? orEmpty(webkit_back_forward_list_item_get_uri(item)) : std::string();
    webkit_web_view_go_forward(view_.get());
  }
}

void GtkWebView::reloadImpl() {
  batch_.flush();
  if (const char* uri = webkit_web_view_get_uri(view_.get())) {
    ownLoad_ = uri;
  }
  webkit_web_view_reload(view_.get());
}

}  // namespace corvane::platform::gtk

namespace corvane::platform::gtk {

void GtkWebView::setBouncesImpl(Bounces bounces) {
  if (bounces == bounces_) {
    return;
  }
  bounces_ = bounces;
  sendScrollSettings(0);
}

void GtkWebView::setContentInsetImpl(double top, double bottom, double seconds) {
  // The engine repeats the inset on every scroll step while a page loads;
  // sending it again would restart the page's easing each time.
  if (top == insetTop_ && bottom == insetBottom_) {
    return;
  }
  insetTop_ = top;
  insetBottom_ = bottom;
  sendScrollSettings(seconds);
}

void GtkWebView::sendScrollSettings(double seconds) {
  // Numbers in script form whatever the locale's decimal mark.
  auto number = [](double value) {
    char text[G_ASCII_DTOSTR_BUF_SIZE];
    return std::string(g_ascii_dtostr(text, sizeof text, value));
  };
  const std::string call = "window.__corvaneScroll&&window.__corvaneScroll.set(" +
                           std::string(bounces_ == Bounces::Yes ? "true" : "false") + "," +
                           number(insetTop_) + "," + number(insetBottom_) + "," + number(seconds) +
                           ");";
  evaluateScriptNoResultImpl(call);
}

void GtkWebView::takeKeyboardFocusImpl() {
  gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
}

}  // namespace corvane::platform::gtk
