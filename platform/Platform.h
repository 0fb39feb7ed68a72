#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/AddressBook.h"
#include "platform/AlertUi.h"
#include "platform/AudioFilePlayer.h"
#include "platform/AppCenterUi.h"
#include "platform/BackgroundWork.h"
#include "platform/Clipboard.h"
#include "platform/CookieJar.h"
#include "platform/DeviceProfile.h"
#include "platform/FileExplorerUi.h"
#include "platform/LocationService.h"
#include "platform/MainLoop.h"
#include "platform/MediaPipelines.h"
#include "platform/MediaScreensUi.h"
#include "platform/MediaScreens.h"
#include "platform/MotionSensors.h"
#include "platform/NativeView.h"
#include "platform/NativeWindow.h"
#include "platform/PickerUi.h"
#include "platform/Reachability.h"
#include "platform/SettingsStore.h"
#include "platform/Sockets.h"
#include "platform/SoundPlayer.h"
#include "platform/SystemLog.h"
#include "platform/WebView.h"

namespace corvane::platform {

// Everything the engine needs from the system it runs on. The engine core
// only ever sees this interface; the GTK/WebKit implementation and the
// deterministic test implementation stand behind it.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual MainLoop& mainLoop() = 0;
  // Where slow work runs so that the main loop stays free.
  virtual BackgroundWork& backgroundWork() = 0;
  virtual SettingsStore& settings() = 0;
  virtual Reachability& reachability() = 0;
  virtual const DeviceProfile& deviceProfile() const = 0;
  virtual std::unique_ptr<WebView> createWebView() = 0;
  // The engine's top-level window.
  virtual NativeWindow& window() = 0;
  // What became of an address handed to the system: absent when a handler
  // took it, otherwise why none could.
  using UriOpened = std::function<void(std::optional<std::string> failure)>;
  // Hands an address to the system's own handler (browser, mail, phone).
  // `done`, when given, is called on the main loop once the system answered.
  virtual void openExternalUri(const std::string& uri, UriOpened done) = 0;
  void openExternalUri(const std::string& uri) { openExternalUri(uri, nullptr); }
  // Removes every cached response of the shared web session, from disk and
  // from memory. Cookies, storage and the pages' data stay. A platform
  // without a web cache has nothing to clear.
  virtual void clearWebCaches() {}

  // A mail for the system's mail program to open in its composer, with a
  // file attached (which an address cannot carry).
  struct MailDraft {
    std::string to;
    std::string subject;
    std::string body;
    std::string attachmentPath;
  };
  // Opens the draft in the user's mail program; `done` as for
  // openExternalUri.
  virtual void composeMail(const MailDraft&, UriOpened done) {
    if (done) {
      mainLoop().post([done = std::move(done)] { done("no mail program"); });
    }
  }

  // The view tree of the window. Null where the platform has none yet;
  // the engine then places web views with window() alone.
  virtual ViewFactory* views() { return nullptr; }

  // Orientation of the (emulated) device: 1 portrait, 2 upside down,
  // 3 landscape with the home button on the right, 4 on the left. The
  // platform calls onDeviceOrientationChange when the user turns it.
  std::function<void(int orientation)> onDeviceOrientationChange;
  // The orientation the device is in now. Where the screen is a window it
  // follows the window's shape (ScreenShape.h).
  virtual int deviceOrientation() const { return 1; }
  // The screen changed size (the user resized the window); deviceProfile()
  // holds the new size, the portrait way round. When the new shape also
  // turned the device, onDeviceOrientationChange has been called first.
  std::function<void()> onScreenResize;

  // Optional services: null where the platform has none; plugins then
  // answer that the device does not support the call.
  virtual Clipboard* clipboard() { return nullptr; }
  virtual FileExplorerUi* fileExplorer() { return nullptr; }
  virtual AlertUi* alerts() { return nullptr; }
  virtual SoundPlayer* sounds() { return nullptr; }
  // Camera, microphone and sound pipelines.
  virtual MediaPipelines* media() { return nullptr; }
  virtual Sockets* sockets() { return nullptr; }
  // The cookies shared by the web views and the engine's own requests.
  virtual CookieJar* cookieJar() { return nullptr; }
  // The phone's services as Linux provides them; each stands behind a
  // setting of the engine (see EngineSetup), and null where the platform
  // has none.
  virtual AddressBook* addressBook() { return nullptr; }
  virtual ContactPickerUi* contactPicker() { return nullptr; }
  virtual DatePickerUi* datePicker() { return nullptr; }
  virtual LocationService* location() { return nullptr; }
  virtual Geocoder* geocoder() { return nullptr; }
  virtual MotionSensors* motionSensors() { return nullptr; }
  virtual SystemLog* systemJournal() { return nullptr; }
  // Audio files played through the sound output, and the recording and
  // code-scanner screens; null where the platform has none.
  virtual AudioFilePlayers* audioFiles() { return nullptr; }
  virtual RecorderScreenUi* recorderScreen() { return nullptr; }
  virtual ScannerScreenUi* scannerScreen() { return nullptr; }
  // The camera, picture viewer, photo library and movie player screens,
  // and the reading and writing of still pictures.
  virtual CameraScreenUi* cameraScreen() { return nullptr; }
  virtual ImageViewerUi* imageViewer() { return nullptr; }
  virtual PhotoPickerUi* photoPicker() { return nullptr; }
  virtual VideoPlayerUi* videoPlayer() { return nullptr; }
  virtual StillImages* stillImages() { return nullptr; }
  // The app center's screen.
  virtual AppCenterUi* appCenterUi() { return nullptr; }
};

}  // namespace corvane::platform
