/*
 * Drives a scan from opening the screen to one code, typed or read by the camera, or to a cancel.
 * showScanner connects the buttons and starts the camera; each picture goes through frame to the
 * screen and the reader, and the first code read ends in finish. Manual entry stops the camera and
 * can switch back to it. Callbacks given to the platform hold a weak reference to alive_ and do
 * nothing once the scanner is gone.
 */
#include "plugins/scanner/BarCodeScanner.h"

#include "base/BUtility.h"
#include "platform/Platform.h"

namespace corvane::plugins {

BarCodeScanner::BarCodeScanner(platform::Platform& platform, std::string cameraSource,
                               std::function<void(const ScannedCode&)> onCode,
                               std::function<void()> onClosed)
    : platform_(platform),
      cameraSource_(std::move(cameraSource)),
      onCode_(std::move(onCode)),
      onClosed_(std::move(onClosed)) {}

BarCodeScanner::~BarCodeScanner() {
  // Expiring the guard first makes any callback that fires during the teardown below return
  // without touching the scanner.
  alive_.reset();
  stopCamera();
  if (auto* ui = platform_.scannerScreen()) {
    ui->close();
  }
}

bool BarCodeScanner::open() {
  if (platform_.scannerScreen() == nullptr) {
    return false;
  }
  showScanner();
  return true;
}

// Also runs when the user switches back from manual entry, so the light state starts again at off
// and the camera is started anew.
void BarCodeScanner::showScanner() {
  std::weak_ptr<int> alive = alive_;
  // Wraps a member action so that it runs only while the scanner exists. The weak pointer is
  // captured by value and does not keep the guard alive.
  auto guarded = [this, alive](void (BarCodeScanner::*action)()) {
    return [this, alive, action] {
      if (!alive.expired()) {
        (this->*action)();
      }
    };
  };
  lightOn_ = false;
  platform_.scannerScreen()->showScanner({guarded(&BarCodeScanner::manualEntry),
                                          guarded(&BarCodeScanner::toggleTorch),
                                          guarded(&BarCodeScanner::cancel)});
  startCamera();
}

void BarCodeScanner::startCamera() {
  // Releases the previous camera, and one parked after a failure, before a new one is started.
  stopCamera();
  platform::MediaPipelines* media = platform_.media();
  if (media == nullptr) {
    BUtility::writeLog("zodScanner: this system has no camera pipelines");
    return;
  }
  std::weak_ptr<int> alive = alive_;
  platform::MediaEvents events;
  events.onFrame = [this, alive](platform::MediaFrame grey) {
    if (!alive.expired()) {
      frame(grey);
    }
  };
  // Shared by the end and the error report. Both run inside the pipeline's own callback, so the
  // pipeline is moved aside instead of destroyed there.
  auto ended = [this, alive](const std::string& why) {
    if (alive.expired()) {
      return;
    }
    BUtility::writeLog("zodScanner: the camera stopped (setting camera_source \"" + cameraSource_ +
                       "\"): " + why);
    failedCamera_ = std::move(camera_);
  };
  events.onEnd = [ended] { ended("the picture source ended"); };
  events.onError = ended;
  std::string why;
  camera_ = media->start(BarcodeReader::pipelineFor(cameraSource_), std::move(events), why);
  // A camera that does not start is only logged. The screen stays open, so the user can still type
  // a code or cancel.
  if (!camera_) {
    BUtility::writeLog("zodScanner: the camera cannot start (setting camera_source \"" +
                       cameraSource_ + "\"): " + why);
  }
}

void BarCodeScanner::stopCamera() {
  camera_.reset();
  failedCamera_.reset();
}

void BarCodeScanner::frame(const platform::MediaFrame& grey) {
  // Pictures that still arrive after a result are dropped, so one scan does not report a second
  // code.
  if (done_) {
    return;
  }
  if (auto* ui = platform_.scannerScreen()) {
    ui->showFrame(grey);
  }
  if (std::optional<ScannedCode> code = reader_.read(grey)) {
    finish(*code);
  }
}

void BarCodeScanner::finish(const ScannedCode& code) {
  done_ = true;
  // The camera is let go from the main loop, not from inside its report.
  failedCamera_ = std::move(camera_);
  platform_.scannerScreen()->close();
  // The callback comes last because it may destroy this scanner. Moving it into a local keeps the
  // function itself alive while it runs, and no member may be used after the call.
  if (auto onCode = std::move(onCode_)) {
    onCode(code);
  }
}

void BarCodeScanner::manualEntry() {
  // This is reached from a button and not from a camera report, so the pipeline can be destroyed
  // directly.
  stopCamera();
  std::weak_ptr<int> alive = alive_;
  platform::ManualEntryActions actions;
  actions.onConfirm = [this, alive](const std::string& text) {
    if (alive.expired()) {
      return;
    }
    platform_.scannerScreen()->close();
    // Confirming an empty entry ends the scan like a cancel: onClosed is called and no code is
    // reported.
    if (text.empty()) {
      if (auto onClosed = std::move(onClosed_)) {
        onClosed();
      }
      return;
    }
    // A typed code has no symbology, so its type stays empty.
    finish({text, ""});
  };
  actions.onSwitch = [this, alive] {
    if (!alive.expired()) {
      showScanner();
    }
  };
  actions.onCancel = [this, alive] {
    if (!alive.expired()) {
      cancel();
    }
  };
  platform_.scannerScreen()->showManualEntry(std::move(actions));
}

void BarCodeScanner::toggleTorch() {
  // A desktop camera has no torch to drive: the state and the button's
  // title follow the taps.
  lightOn_ = !lightOn_;
  platform_.scannerScreen()->setTorch(lightOn_);
}

void BarCodeScanner::cancel() {
  // The camera is parked here and released later by the destructor or the next stopCamera.
  failedCamera_ = std::move(camera_);
  platform_.scannerScreen()->close();
  if (auto onClosed = std::move(onClosed_)) {
    onClosed();
  }
}

}  // namespace corvane::plugins
