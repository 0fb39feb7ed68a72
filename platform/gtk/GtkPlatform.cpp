#include "platform/gtk/GtkPlatform.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <unistd.h>
#include <cctype>

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "base/DebugLog.h"
#include "platform/ScreenShape.h"
#include "platform/gtk/DeviceIdentifier.h"
#include "platform/gtk/GtkWebView.h"

namespace corvane::platform::gtk {
namespace {

GObjectPtr<WebKitNetworkSession> makeSession(const GtkPlatformOptions& options) {
  const std::filesystem::path& dataDirectory = options.webDataDirectory;
  const std::filesystem::path& cookieFile = options.cookieFile;
  GObjectPtr<WebKitNetworkSession> session;
  if (dataDirectory.empty()) {
    session = GObjectPtr<WebKitNetworkSession>::retain(webkit_network_session_get_default());
  } else {
    const std::string data = (dataDirectory / "data").string();
    const std::string cache =
        (options.webCacheDirectory.empty() ? dataDirectory / "cache" : options.webCacheDirectory)
            .string();
    session =
        GObjectPtr<WebKitNetworkSession>(webkit_network_session_new(data.c_str(), cache.c_str()));
  }
  WebKitCookieManager* cookies = webkit_network_session_get_cookie_manager(session.get());
  // Pages of a widget come from the widget's own files and from any server
  // it talks to; the phone's shared cookie store took every cookie, and
  // widgets rely on their server's cookies surviving a restart.
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
  if (!cookieFile.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(cookieFile.parent_path(), ignored);
    webkit_cookie_manager_set_persistent_storage(cookies, cookieFile.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  return session;
}

GObjectPtr<WebKitSettings> makeWebSettings() {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  // Widgets are folders of local files whose pages frame, fetch and script
  // each other (a page in one widget folder showing a page of the bundle, a
  // page reading its widget's data files). WebKit's default treats every
  // file:// URL as a separate origin, which would break all of that.
  // Universal access stays off: a local page must not read other sites with
  // the user's cookies. Which files pages may load is confined by content
  // rules (confineLocalFiles).
  webkit_settings_set_allow_file_access_from_file_urls(settings.get(), TRUE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings.get(), FALSE);
  // Pages are drawn in software. The engine moves web views around its own
  // view tree; a web view in accelerated compositing mode that is moved to
  // another parent keeps drawing into a surface the window no longer shows
  // (the window and its screenshots stay white). There is no GPU under Xvfb
  // either way.
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

// A regular expression that matches `text` literally, as WebKit's content
// rules read them.
std::string literalPattern(const std::string& text) {
  std::string pattern;
  for (const char c : text) {
    if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern;
}

// Content rules: every file: address is blocked, then allowed again inside
// each folder.
std::string localFileRules(const std::vector<std::filesystem::path>& folders) {
  nlohmann::json rules = nlohmann::json::array();
  rules.push_back({{"trigger", {{"url-filter", "^file:"}}}, {"action", {{"type", "block"}}}});
  for (const auto& folder : folders) {
    std::string path = folder.lexically_normal().string();
    if (!path.ends_with('/')) {
      path += '/';
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
      continue;
    }
    rules.push_back(
        {{"trigger",
          {{"url-filter", "^" + literalPattern(uri)}, {"url-filter-is-case-sensitive", true}}},
         {"action", {{"type", "ignore-previous-rules"}}}});
    g_free(uri);
  }
  return rules.dump();
}

}  // namespace

GtkPlatform::GtkPlatform(GtkPlatformOptions options)
    : settings_(options.settingsFile, loop_),
      profile_(std::move(options.profile)),
      window_(options.window),
      addressBook_(options.contactsFile),
      location_(sockets_, options.gpsdAddress),
      sensors_(options.iioRoot) {
  const PortraitSize portrait = portraitSize(options.window.width, options.window.height);
  profile_.screenWidth = portrait.width;
  profile_.screenHeight = portrait.height;
  orientation_ = orientationForScreen(options.window.width, options.window.height, 1);
  gtk_init();
  webSettings_ = makeWebSettings();
  session_ = makeSession(options);
  cookieJar_ =
      std::make_unique<GtkCookieJar>(webkit_network_session_get_cookie_manager(session_.get()));
  if (profile_.identifierSecret.empty()) {
    profile_.identifierSecret = identifierSecret(settings_);
  }
  if (profile_.deviceIdentifier.empty()) {
    profile_.deviceIdentifier =
        deviceIdentifierFor(profile_.identifierSecret, options.applicationId);
  }
  window_.onTurnRequested = [this](GtkNativeWindow::Turn turn) {
    turn == GtkNativeWindow::Turn::Clockwise ? rotateClockwise() : rotateCounterClockwise();
  };
  window_.onResized = [this](int width, int height) { screenResized(width, height); };
}

void GtkPlatform::screenResized(int width, int height) {
  const PortraitSize portrait = portraitSize(width, height);
  profile_.screenWidth = portrait.width;
  profile_.screenHeight = portrait.height;
  const int turned = orientationForScreen(width, height, orientation_);
  if (turned != orientation_) {
    orientation_ = turned;
    if (onDeviceOrientationChange) {
      onDeviceOrientationChange(turned);
    }
  }
  if (onScreenResize) {
    onScreenResize();
  }
  // The engine's own sheets follow the window's new shape.
  datePicker_.relayout();
  contactPicker_.relayout();
  cameraScreen_.relayout();
  imageViewer_.relayout();
  photoPicker_.relayout();
  videoPlayer_.relayout();
}

GtkPlatform::~GtkPlatform() {
  // A page looping in its script never answered the engine, and its web
  // process, busy in that loop, would not notice that the engine is gone:
  // it ends with the engine instead of running on by itself.
  if (processAnchor_ && unanswered_->any()) {
    webkit_web_view_terminate_web_process(processAnchor_.get());
  }
}

void GtkPlatform::startWebProcess() {
  if (processAnchor_) {
    return;
  }
  processAnchor_ = GObjectPtr<WebKitWebView>::sink(
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", webSettings_.get(),
                                   "network-session", session_.get(), nullptr)));
  webkit_web_view_load_uri(processAnchor_.get(), "about:blank");
}

std::unique_ptr<WebView> GtkPlatform::createWebView() {
  startWebProcess();
  return std::make_unique<GtkWebView>(webSettings_.get(), session_.get(), processAnchor_.get(),
                                      unanswered_, localFiles_.get());
}

bool GtkPlatform::confineLocalFiles(const std::vector<std::filesystem::path>& folders) {
  if (folders.empty()) {
    localFiles_.reset();
    return true;
  }
  if (filterStore_.empty()) {
    std::error_code ignored;
    filterStore_ = std::filesystem::temp_directory_path(ignored) /
                   ("corvane-filters-" + std::to_string(::getpid()));
    std::filesystem::create_directories(filterStore_, ignored);
  }
  GObjectPtr<WebKitUserContentFilterStore> store(
      webkit_user_content_filter_store_new(filterStore_.c_str()));
  const std::string rules = localFileRules(folders);
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  struct Outcome {
    bool done = false;
    WebKitUserContentFilter* filter = nullptr;
  } outcome;
  webkit_user_content_filter_store_save(
      store.get(), "local-files", source, nullptr,
      +[](GObject* object, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        out->filter = webkit_user_content_filter_store_save_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
        if (error != nullptr) {
          systemLog(std::string("corvane: local file rules not compiled: ") + error->message);
          g_error_free(error);
        }
        out->done = true;
      },
      &outcome);
  g_bytes_unref(source);
  // Compiling takes a few milliseconds and happens before pages load.
  while (!outcome.done) {
    g_main_context_iteration(nullptr, TRUE);
  }
  if (outcome.filter == nullptr) {
    return false;
  }
  localFiles_.reset(outcome.filter, webkit_user_content_filter_unref);
  return true;
}

void GtkPlatform::openExternalUri(const std::string& uri, UriOpened done) {
  GError* error = nullptr;
  std::optional<std::string> failure;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    failure = error != nullptr ? error->message : "no handler";
    systemLog("corvane: cannot open " + uri + " in the system: " + *failure);
    g_clear_error(&error);
  }
  if (done) {
    loop_.post([done = std::move(done), failure] { done(failure); });
  }
}

void GtkPlatform::clearWebCaches() {
  WebKitWebsiteDataManager* data = webkit_network_session_get_website_data_manager(session_.get());
  if (data == nullptr) {
    return;
  }
  // Both caches of every site, whatever their age (0 means all of them).
  webkit_website_data_manager_clear(
      data,
      static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_DISK_CACHE |
                                          WEBKIT_WEBSITE_DATA_MEMORY_CACHE),
      0, nullptr, nullptr, nullptr);
}

namespace {

// xdg-email ends every line of a text with CR LF itself: a CR already in
// the text would arrive doubled.
std::string withPlainLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      }
    } else {
      out += text[i];
    }
  }
  return out;
}

// The receiver as a mailto address of its own. xdg-email takes a bare
// address only when it holds "@" and refuses "--", so an address starting
// with a dash would read as an option; an address given as "mailto:…"
// is never one.
std::string receiverUri(const std::string& to) {
  std::string uri = "mailto:";
  for (unsigned char c : to) {
    if (std::isalnum(c) ||
        std::string_view("-._~@!$'*+,;").find(static_cast<char>(c)) != std::string_view::npos) {
      uri += static_cast<char>(c);
    } else {
      static const char* kHex = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

}  // namespace

void GtkPlatform::composeMail(const MailDraft& draft, UriOpened done) {
  // Each value is one argument of its own: nothing passes through a shell.
  std::vector<std::string> words = {"xdg-email", "--utf8"};
  if (!draft.subject.empty()) {
    words.insert(words.end(), {"--subject", withPlainLineFeeds(draft.subject)});
  }
  if (!draft.body.empty()) {
    words.insert(words.end(), {"--body", withPlainLineFeeds(draft.body)});
  }
  if (!draft.attachmentPath.empty()) {
    words.insert(words.end(), {"--attach", draft.attachmentPath});
  }
  if (!draft.to.empty()) {
    words.push_back(receiverUri(draft.to));
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) {
    argv.push_back(word.c_str());
  }
  argv.push_back(nullptr);

  GError* error = nullptr;
  GSubprocess* process = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_NONE, &error);
  if (process == nullptr) {
    std::string failure = error != nullptr ? error->message : "xdg-email could not be started";
    g_clear_error(&error);
    systemLog("corvane: cannot open the mail composer: " + failure);
    if (done) {
      loop_.post([done = std::move(done), failure] { done(failure); });
    }
    return;
  }
  auto* pending = new UriOpened(std::move(done));
  g_subprocess_wait_check_async(
      process, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<UriOpened> finished(static_cast<UriOpened*>(data));
        GError* waitError = nullptr;
        std::optional<std::string> failure;
        if (!g_subprocess_wait_check_finish(G_SUBPROCESS(source), result, &waitError)) {
          failure = waitError != nullptr ? waitError->message : "xdg-email failed";
          systemLog("corvane: the mail composer did not open: " + *failure);
        }
        g_clear_error(&waitError);
        if (*finished) {
          (*finished)(failure);
        }
      },
      pending);
  g_object_unref(process);
}

void GtkPlatform::setInspectorEnabled(bool enabled) {
  webkit_settings_set_enable_developer_extras(webSettings_.get(), enabled);
}

void GtkPlatform::rotate(int orientation) {
  if (orientation < 1 || orientation > 4 || orientation == orientation_) {
    return;
  }
  orientation_ = orientation;
  // The window takes the shape of the turned device; the profile keeps the
  // same screen, the portrait way round.
  const bool landscape = isLandscapeOrientation(orientation);
  window_.setSize(landscape ? profile_.screenHeight : profile_.screenWidth,
                  landscape ? profile_.screenWidth : profile_.screenHeight);
  if (onDeviceOrientationChange) {
    onDeviceOrientationChange(orientation);
  }
}

// Seen from the front, a device turned clockwise from portrait has its home
// button on the left (4), then at the top (2), then on the right (3).
void GtkPlatform::rotateClockwise() {
  static constexpr int kNext[] = {0, 4, 3, 1, 2};
  rotate(kNext[orientation_]);
}

void GtkPlatform::rotateCounterClockwise() {
  static constexpr int kPrevious[] = {0, 3, 4, 2, 1};
  rotate(kPrevious[orientation_]);
}

}  // namespace corvane::platform::gtk
