#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/AlertQueue.h"
#include "platform/GpsdLocation.h"
#include "platform/IioSensors.h"
#include "platform/JournalSystemLog.h"
#include "platform/JsonSettingsStore.h"
#include "platform/Platform.h"
#include "platform/VCardAddressBook.h"
#include "platform/gio/GioSockets.h"
#include "platform/gst/GstAudioFilePlayers.h"
#include "platform/gst/GstMediaPipelines.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GstSoundPlayer.h"
#include "platform/gtk/GtkAlert.h"
#include "platform/gtk/GtkAppCenter.h"
#include "platform/gtk/GtkCameraScreen.h"
#include "platform/gtk/GtkClipboard.h"
#include "platform/gtk/GtkCookieJar.h"
#include "platform/gtk/GtkFileExplorer.h"
#include "platform/gtk/GtkImageViewer.h"
#include "platform/gtk/GtkMainLoop.h"
#include "platform/gtk/GtkMediaScreens.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkPhotoPicker.h"
#include "platform/gtk/GtkPickers.h"
#include "platform/gtk/GtkReachability.h"
#include "platform/gtk/GtkVideoPlayer.h"
#include "platform/gtk/GtkViewFactory.h"
#include "platform/gtk/PixbufStillImages.h"
#include "platform/gtk/UnansweredEvaluations.h"

typedef struct _WebKitNetworkSession WebKitNetworkSession;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitUserContentFilter WebKitUserContentFilter;
typedef struct _WebKitWebView WebKitWebView;

namespace corvane::platform::gtk {

struct GtkPlatformOptions {
  // The settings file (kept in the home folder's "Library").
  std::filesystem::path settingsFile;
  // An empty identifierSecret is the one kept in the settings file (made on
  // first use); an empty deviceIdentifier is made from it and applicationId.
  // Its screen size is replaced by the window's.
  DeviceProfile profile;
  std::string applicationId;
  // The window: its title, icon and size. The profile's screen size is
  // taken from the window's, which may be either way round.
  WindowOptions window;
  // Where web data (cookies, local storage, caches) lives; empty means
  // WebKit's default place for this program.
  std::filesystem::path webDataDirectory;
  // Where WebKit keeps what it may lose (its disk cache); empty means a
  // "cache" folder in webDataDirectory.
  std::filesystem::path webCacheDirectory;
  // The SQLite file that keeps cookies between runs; empty keeps them for
  // this run only.
  std::filesystem::path cookieFile;
  // The phone's services on Linux (see EngineSetup for the settings).
  std::filesystem::path contactsFile;
  std::string gpsdAddress = "127.0.0.1:2947";
  std::filesystem::path iioRoot = "/sys/bus/iio/devices";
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
  // Starts the web process that every view joins. Called early, the process
  // starts while the engine builds its window and reads its widget, instead
  // of when the first view is made.
  void startWebProcess();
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
  MediaPipelines* media() override { return &media_; }
  Sockets* sockets() override { return &sockets_; }
  CookieJar* cookieJar() override { return cookieJar_.get(); }
  AddressBook* addressBook() override { return &addressBook_; }
  ContactPickerUi* contactPicker() override { return &contactPicker_; }
  DatePickerUi* datePicker() override { return &datePicker_; }
  LocationService* location() override { return &location_; }
  Geocoder* geocoder() override { return geocoder_.get(); }
  MotionSensors* motionSensors() override { return &sensors_; }
  SystemLog* systemJournal() override { return &systemLog_; }
  AudioFilePlayers* audioFiles() override { return &audioFiles_; }
  RecorderScreenUi* recorderScreen() override { return &recorderScreen_; }
  ScannerScreenUi* scannerScreen() override { return &scannerScreen_; }
  CameraScreenUi* cameraScreen() override { return &cameraScreen_; }
  ImageViewerUi* imageViewer() override { return &imageViewer_; }
  PhotoPickerUi* photoPicker() override { return &photoPicker_; }
  VideoPlayerUi* videoPlayer() override { return &videoPlayer_; }
  StillImages* stillImages() override { return &stillImages_; }
  AppCenterUi* appCenterUi() override { return &appCenter_; }
  // The reverse geocoder (it needs the engine's HTTP client, which lives
  // above the platform); none until set, and getAddress finds nothing.
  void setGeocoder(std::unique_ptr<Geocoder> geocoder) { geocoder_ = std::move(geocoder); }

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
  int deviceOrientation() const override { return orientation_; }

 private:
  // The window's content took a new size.
  void screenResized(int width, int height);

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
  GtkAlert alertScreen_{window_};
  // Dialogs of every page, plugin and the engine itself take turns on the
  // one screen.
  AlertQueue alerts_{alertScreen_};
  GstSoundPlayer sounds_;
  gst::GstMediaPipelines media_;
  gio::GioSockets sockets_;
  std::unique_ptr<GtkCookieJar> cookieJar_;
  VCardAddressBook addressBook_;
  GtkContactPicker contactPicker_{window_};
  GtkDatePicker datePicker_{window_};
  GtkAppCenter appCenter_{window_};
  GpsdLocation location_;
  IioSensors sensors_;
  JournalSystemLog systemLog_;
  std::unique_ptr<Geocoder> geocoder_;
  gst::GstAudioFilePlayers audioFiles_;
  GtkRecorderScreen recorderScreen_{window_};
  GtkScannerScreen scannerScreen_{window_};
  GtkCameraScreen cameraScreen_{window_};
  GtkImageViewer imageViewer_{window_};
  GtkPhotoPicker photoPicker_{window_};
  GtkVideoPlayer videoPlayer_{window_};
  PixbufStillImages stillImages_;
};

}  // namespace corvane::platform::gtk
