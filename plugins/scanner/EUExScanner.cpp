/*
 * Opens one scanner at a time for a page and reports the code it gets through cbOpen. open
 * replaces any earlier scan; both scanner callbacks go through retireScanner, and only a code is
 * told to the page, not a cancel. A finished scanner moves from scannerObj_ to finished_, where it
 * stays until the main loop releases it.
 */
#include "plugins/scanner/EUExScanner.h"

#include "bridge/PluginHost.h"
#include "platform/Platform.h"

namespace corvane {

EUExScanner::~EUExScanner() {
  // The guard expires first, so neither scanner callbacks nor the posted release touch the plugin
  // from here on.
  alive_.reset();
  scannerObj_.reset();
  finished_.reset();
}

const EUExScanner::MethodTable& EUExScanner::methodTable() {
  static const MethodTable table{
      {"open", &EUExScanner::open},
  };
  return table;
}

void EUExScanner::open(const std::vector<std::string>&) {
  if (meBrwView() == nullptr) {
    return;
  }
  finished_.reset();
  scannerObj_.reset();
  std::weak_ptr<int> alive = alive_;
  scannerObj_ = std::make_unique<plugins::BarCodeScanner>(
      meBrwView()->platform(), meBrwView()->mediaSettings().cameraSource,
      [this, alive](const plugins::ScannedCode& code) {
        if (alive.expired()) {
          return;
        }
        retireScanner();
        jsSuccessWithText("zodScanner.cbOpen", 0, kDataJson, plugins::scannedCodeJson(code));
      },
      [this, alive] {
        if (!alive.expired()) {
          retireScanner();
        }
      });
  // No scanner callback is running here, so the scanner can be dropped at once.
  if (!scannerObj_->open()) {
    scannerObj_.reset();
    warnAuthor("corvane: zodScanner.open: this system has no scanner screen");
  }
}

void EUExScanner::retireScanner() {
  // The scan ends from inside its own report; it is let go (and its camera
  // stopped) from the main loop right after.
  finished_ = std::move(scannerObj_);
  // The plugin may be gone before the posted task runs, so the task checks the guard before it
  // uses finished_.
  std::weak_ptr<int> alive = alive_;
  meBrwView()->platform().mainLoop().post([this, alive] {
    if (!alive.expired()) {
      finished_.reset();
    }
  });
}

// The guard stays valid here, so a release that is still posted runs and finds finished_ already
// empty.
void EUExScanner::clean() {
  scannerObj_.reset();
  finished_.reset();
}

}  // namespace corvane
