#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AlertQueue.h"
#include "platform/Platform.h"
#include "platform/test/TestAlerts.h"
#include "platform/test/TestAppCenterUi.h"
#include "platform/test/TestBackgroundWork.h"
#include "platform/test/TestClipboard.h"
#include "platform/test/TestCookieJar.h"
#include "platform/test/TestFileExplorer.h"
#include "platform/test/TestMainLoop.h"
#include "platform/test/TestMediaPipelines.h"
#include "platform/test/TestMediaScreens.h"
#include "platform/test/TestPictureScreens.h"
#include "platform/test/TestServices.h"
#include "platform/test/TestSounds.h"
#include "platform/test/TestViewTree.h"
#include "platform/test/TestWebView.h"
#include "platform/test/TestWindow.h"

namespace corvane::platform::test {

class MemorySettingsStore final : public SettingsStore {
 public:
  std::optional<std::string> get(const std::string& key) const override;
  void set(const std::string& key, const std::string& value) override { values[key] = value; }
  void remove(const std::string& key) override { values.erase(key); }

  std::map<std::string, std::string> values;
};

class TestReachability final : public Reachability {
 public:
  bool isConnected() const override { return connected; }
  NetworkPath path() const override { return connected ? link : NetworkPath::None; }
  bool connected = true;
  NetworkPath link = NetworkPath::Wifi;  // the link while connected
};

// The deterministic platform of the unit tests. Web views it creates stay
// reachable through createdViews() for as long as the engine keeps them.
class TestPlatform final : public Platform {
 public:
  TestPlatform() = default;

  MainLoop& mainLoop() override { return loop; }
  BackgroundWork& backgroundWork() override {
    return workOnThreads ? static_cast<BackgroundWork&>(threads) : background;
  }
  SettingsStore& settings() override { return settingsStore; }
  Reachability& reachability() override { return network; }
  const DeviceProfile& deviceProfile() const override { return profile; }
  std::unique_ptr<WebView> createWebView() override;
  using Platform::openExternalUri;
  // Records the address; answers through the loop with `externalUriFailure`.
  void openExternalUri(const std::string& uri, UriOpened done) override;
  void clearWebCaches() override { ++webCacheClears; }
  // Records the draft; answers like openExternalUri.
  void composeMail(const MailDraft& draft, UriOpened done) override;
  Clipboard* clipboard() override { return &pasteboard; }
  FileExplorerUi* fileExplorer() override { return hasFileExplorer ? &fileBrowser : nullptr; }
  AlertUi* alerts() override { return &alertQueue; }
  Sockets* sockets() override { return socketLayer; }
  CookieJar* cookieJar() override { return &cookieStore; }
  NativeWindow& window() override { return mainWindow; }
  ViewFactory* views() override { return hasViewTree ? &viewTree : nullptr; }
  SoundPlayer* sounds() override { return &soundBox; }
  MediaPipelines* media() override { return &mediaBox; }
  int deviceOrientation() const override { return orientation; }
  AddressBook* addressBook() override { return addressBookService; }
  ContactPickerUi* contactPicker() override { return &contactPickerBox; }
  DatePickerUi* datePicker() override { return &datePickerBox; }
  LocationService* location() override {
    return !hasLocation ? nullptr : locationService != nullptr ? locationService : &locationSource;
  }
  Geocoder* geocoder() override { return hasGeocoder ? &geocoderService : nullptr; }
  MotionSensors* motionSensors() override { return sensorService; }
  SystemLog* systemJournal() override { return &systemLogLines; }
  AudioFilePlayers* audioFiles() override { return &audioFileBox; }
  RecorderScreenUi* recorderScreen() override { return &recorderScreenBox; }
  ScannerScreenUi* scannerScreen() override { return &scannerScreenBox; }
  CameraScreenUi* cameraScreen() override { return &cameraBox; }
  ImageViewerUi* imageViewer() override { return &imageViewerBox; }
  PhotoPickerUi* photoPicker() override { return &photoPickerBox; }
  VideoPlayerUi* videoPlayer() override { return &videoPlayerBox; }
  StillImages* stillImages() override { return &stillImagesBox; }
  AppCenterUi* appCenterUi() override { return &appCenterScreen; }

  // Plays the user resizing the window to `width` × `height`: the profile,
  // the window's bounds and the orientation follow, and the engine hears of
  // it as from a real window.
  void resizeScreen(int width, int height);

  // Views created so far, in creation order; entries dangle once the engine
  // destroys the view, so tests read them while the view is alive.
  const std::vector<TestWebView*>& createdViews() const { return created_; }

  TestMainLoop loop;
  // Background work waits for background.runQueued(), unless a test asks
  // for real threads.
  TestBackgroundWork background;
  ThreadBackgroundWork threads;
  bool workOnThreads = false;
  MemorySettingsStore settingsStore;
  TestReachability network;
  DeviceProfile profile;
  int orientation = 1;
  std::vector<std::string> openedExternally;
  std::vector<MailDraft> composedMails;
  // Set to play a system with no handler for the addresses handed to it.
  std::optional<std::string> externalUriFailure;
  // How often the web caches were cleared.
  int webCacheClears = 0;
  TestClipboard pasteboard;
  TestFileExplorer fileBrowser;
  bool hasFileExplorer = true;  // false plays a system without a file browser
  // The alert that is up; the others wait in alertQueue.
  TestAlerts alertBox;
  AlertQueue alertQueue{alertBox};
  TestCookieJar cookieStore;
  TestWindow mainWindow;
  TestViewTree viewTree;
  bool hasViewTree = true;  // false plays a platform without a view tree
  TestSounds soundBox;
  TestMediaPipelines mediaBox;
  // Tests of socket plugins put real sockets here; null plays a platform
  // without any.
  Sockets* socketLayer = nullptr;
  // Tests of the address book put a book (a vCard file in a temporary
  // folder) here; null plays a platform without one.
  AddressBook* addressBookService = nullptr;
  TestContactPicker contactPickerBox;
  TestDatePicker datePickerBox;
  TestLocation locationSource;
  bool hasLocation = true;
  // A real location source (gpsd) in place of locationSource, when set.
  LocationService* locationService = nullptr;
  TestGeocoder geocoderService;
  bool hasGeocoder = true;
  // Tests of the sensors put sensors (a fake IIO folder) here.
  MotionSensors* sensorService = nullptr;
  TestSystemLog systemLogLines;
  TestAudioFiles audioFileBox;
  TestRecorderScreen recorderScreenBox;
  TestScannerScreen scannerScreenBox;
  TestCameraScreen cameraBox;
  TestImageViewer imageViewerBox;
  TestPhotoPicker photoPickerBox;
  TestVideoPlayer videoPlayerBox;
  TestStillImages stillImagesBox;
  TestAppCenterUi appCenterScreen;

 private:
  std::vector<TestWebView*> created_;
};

}  // namespace corvane::platform::test
