#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/MediaPipelines.h"
#include "plugins/scanner/BarcodeReader.h"

namespace corvane::platform {
class Platform;
}

namespace corvane::plugins {

// Runs one scan: shows the scanner screen, feeds the camera's grey pictures
// to the reader and hands over the first code read, or the code the user
// typed. The screens only draw; this decides.
class BarCodeScanner {
 public:
  // `onCode` receives the answer; `onClosed` is called when the user
  // cancelled. Neither is called after the scanner is gone; both may
  // destroy it.
  BarCodeScanner(platform::Platform& platform, std::string cameraSource,
                 std::function<void(const ScannedCode&)> onCode, std::function<void()> onClosed);
  ~BarCodeScanner();
  BarCodeScanner(const BarCodeScanner&) = delete;
  BarCodeScanner& operator=(const BarCodeScanner&) = delete;

  // False when the platform has no scanner screen.
  bool open();
  bool torchOn() const { return lightOn_; }

 private:
  void showScanner();
  void startCamera();
  void stopCamera();
  void frame(const platform::MediaFrame& grey);
  void manualEntry();
  void toggleTorch();
  void cancel();
  void finish(const ScannedCode& code);

  platform::Platform& platform_;
  std::string cameraSource_;
  std::function<void(const ScannedCode&)> onCode_;
  std::function<void()> onClosed_;
  BarcodeReader reader_;
  std::unique_ptr<platform::MediaPipeline> camera_;
  // A camera that failed, let go at the next chance (not from inside its
  // own report).
  std::unique_ptr<platform::MediaPipeline> failedCamera_;
  bool lightOn_ = false;
  bool done_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane::plugins
