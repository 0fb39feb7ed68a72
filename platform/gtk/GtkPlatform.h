#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/JsonSettingsStore.h"
#include "platform/Platform.h"
#include "platform/gio/GioSockets.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GstSoundPlayer.h"
#include "platform/gtk/GtkAlert.h"
#include "platform/gtk/GtkClipboard.h"
#include "platform/gtk/GtkCookieJar.h"
#include "platform/gtk/GtkFileExplorer.h"
#include "platform/gtk/GtkMainLoop.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkReachability.h"
#include "platform/gtk/GtkViewFactory.h"
#include "platform/gtk/UnansweredEvaluations.h"

typedef struct _WebKitNetworkSession WebKitNetworkSession;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitUserContentFilter WebKitUserContentFilter;
typedef struct _WebKitWebView WebKitWebView;

namespace corvane::platform::gtk {

struct GtkPlatformOptions {
  // The settings file (kept in the home folder's "Library").
  std::filesystem::path settingsFile;
  // An empty deviceIdentifier is derived from the machine and applicationId.
  DeviceProfile profile;
  std::string applicationId;
  std::string windowTitle;
  // Where web data (cookies, local storage, caches) lives; empty means
  // WebKit's default place for this program.
  std::filesystem::path webDataDirectory;
  // The SQLite file that keeps cookies between runs; empty keeps them for
  // this run only.
  std::filesystem::path cookieFile;
};

// The platform on GTK 4 and WebKitGTK 6.0. Construct it on the main thread;
// it initialises GTK if nobody has yet.
class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(GtkPlatformOptions options);
  ~GtkPlatform() override;
  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;

  MainLoop& mainLoop() override { return loop_; }
  BackgroundWork& backgroundWork() override { return background_; }
  SettingsStore& settings() override { return settings_; }
  Reachability& reachability() override { return reachability_; }
  const DeviceProfile& deviceProfile() const override { return profile_; }
  std::unique_ptr<WebView> createWebView() override;
  NativeWindow& window() override { return window_; }
  using Platform::openExternalUri;
  void openExternalUri(const std::string& uri, UriOpened done) override;
  void clearWebCaches() override;
  // Runs xdg-email with the draft, without waiting for it on the main loop.
  void composeMail(const MailDraft& draft, UriOpened done) override;
  Clipboard* clipboard() override { return &clipboard_; }
  ViewFactory* views() override { return &views_; }
  FileExplorerUi* fileExplorer() override { return &fileExplorer_; }
  AlertUi* alerts() override { return &alerts_; }
  SoundPlayer* sounds() override { return &sounds_; }
  Sockets* sockets() override { return &sockets_; }
  CookieJar* cookieJar() override { return cookieJar_.get(); }

  GtkNativeWindow& nativeWindow() { return window_; }
  // Turns WebKit's developer tools (the inspector) on or off for all views.
  void setInspectorEnabled(bool enabled);
  // Local files that pages may load (documents, frames, scripts, styles,
  // images, fetch and XHR): only those inside `folders`; every other file:
  // address is blocked. Applies to the web views created from now on; an
  // empty list lifts the confinement. False when the rules could not be
  // put in place.
  bool confineLocalFiles(const std::vector<std::filesystem::path>& folders);

  // Turns the emulated device to `orientation` (1 to 4, as
  // onDeviceOrientationChange reports it): the screen becomes landscape for
  // 3 and 4, portrait for 1 and 2, and the hook hears of the change. Other
  // values, and the orientation the device already has, change nothing.
  void rotate(int orientation);
  // A quarter turn of the device (Ctrl+Right and Ctrl+Left in the window).
  void rotateClockwise();
  void rotateCounterClockwise();
  int orientation() const { return orientation_; }

 private:
  GtkMainLoop loop_;
  ThreadBackgroundWork background_;
  JsonSettingsStore settings_;
  GtkReachability reachability_;
  DeviceProfile profile_;
  GObjectPtr<WebKitSettings> webSettings_;
  GObjectPtr<WebKitNetworkSession> session_;
  // Every view joins the web process of this hidden, blank view. Starting a
  // web process takes about a second, while a view that shares one is ready
  // at once; on the phone, too, all web views lived in the one process.
  GObjectPtr<WebKitWebView> processAnchor_;
  // Where compiled content rules are kept, and the rules for local files.
  std::filesystem::path filterStore_;
  std::shared_ptr<WebKitUserContentFilter> localFiles_;
  std::shared_ptr<UnansweredEvaluations> unanswered_ = std::make_shared<UnansweredEvaluations>();
  GtkNativeWindow window_;
  GtkClipboard clipboard_;
  GtkViewFactory views_{window_};
  int orientation_ = 1;
  GtkFileExplorer fileExplorer_{window_, profile_.statusBarHeight};
  GtkAlert alerts_{window_};
  GstSoundPlayer sounds_;
  gio::GioSockets sockets_;
  std::unique_ptr<GtkCookieJar> cookieJar_;
};

}  // namespace corvane::platform::gtk
