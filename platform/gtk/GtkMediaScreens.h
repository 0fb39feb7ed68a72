#pragma once

#include <memory>
#include <string>

#include "platform/MediaScreensUi.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkWidget GtkWidget;

namespace corvane::platform::gtk {

class GtkNativeWindow;

// The recording screen (see RecorderLayout in MediaScreenLayout.h) over the
// pages. Widget names: "recorder-close", "recorder-use", "recorder-time",
// "recorder-light", "recorder-record", "recorder-progress", "recorder-play".
class GtkRecorderScreen final : public RecorderScreenUi {
 public:
  explicit GtkRecorderScreen(GtkNativeWindow& window) : window_(window) {}
  ~GtkRecorderScreen() override;
  GtkRecorderScreen(const GtkRecorderScreen&) = delete;
  GtkRecorderScreen& operator=(const GtkRecorderScreen&) = delete;

  void show(RecorderScreenActions actions) override;
  void setRecording(bool recording) override;
  void setTime(const std::string& text) override;
  void setLight(bool lit) override;
  void setPreview(bool shown, double fraction, const std::string& text) override;
  void setPlaying(bool playing) override;
  void close() override;

 private:
  GtkNativeWindow& window_;
  GObjectPtr<GtkWidget> page_;
  GtkWidget* record_ = nullptr;
  GtkWidget* time_ = nullptr;
  GtkWidget* light_ = nullptr;
  GtkWidget* progress_ = nullptr;
  GtkWidget* progressText_ = nullptr;
  GtkWidget* play_ = nullptr;
  std::shared_ptr<int> alive_;
};

// The code scanner and the typing screen (see ScannerLayout and
// ManualEntryLayout) over the pages. Widget names: "scanner-preview",
// "scanner-manual", "scanner-torch", "scanner-cancel"; "entry-field",
// "entry-confirm", "entry-switch", "entry-cancel".
class GtkScannerScreen final : public ScannerScreenUi {
 public:
  explicit GtkScannerScreen(GtkNativeWindow& window) : window_(window) {}
  ~GtkScannerScreen() override;
  GtkScannerScreen(const GtkScannerScreen&) = delete;
  GtkScannerScreen& operator=(const GtkScannerScreen&) = delete;

  void showScanner(ScannerScreenActions actions) override;
  void showFrame(const MediaFrame& grey) override;
  void setTorch(bool on) override;
  void showManualEntry(ManualEntryActions actions) override;
  void close() override;

 private:
  GtkNativeWindow& window_;
  GObjectPtr<GtkWidget> page_;
  GtkWidget* preview_ = nullptr;
  GtkWidget* torch_ = nullptr;
  std::shared_ptr<int> alive_;
};

}  // namespace corvane::platform::gtk
