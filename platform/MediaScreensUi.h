#pragma once

#include <functional>
#include <string>

#include "platform/MediaPipelines.h"

namespace corvane::platform {

// What the user can do on the recording screen. Every action is called on
// the main loop after the tap; the screen stays up until close().
struct RecorderScreenActions {
  std::function<void()> onRecord;  // the record/stop button
  std::function<void()> onPlay;    // the play/pause button of the preview
  std::function<void()> onUse;     // "使用": hand the recording to the page
  std::function<void()> onClose;   // "关闭"
};

// The recording screen over the pages: a record/stop button, a time display
// "HH:mm:ss", a blinking recording light, a preview with play/pause and its
// progress, and the "使用" and "关闭" buttons. It only shows what it is told.
class RecorderScreenUi {
 public:
  virtual ~RecorderScreenUi() = default;
  // Shows a fresh screen (time 00:00:00, not recording, no preview).
  // Showing while a screen is up replaces it.
  virtual void show(RecorderScreenActions actions) = 0;
  // The record button reads "停止" while recording, else "录音".
  virtual void setRecording(bool recording) = 0;
  virtual void setTime(const std::string& text) = 0;
  virtual void setLight(bool lit) = 0;
  // The preview: hidden until there is a recording; `fraction` of it played
  // (0 to 1) and the text beside it (elapsed and total time).
  virtual void setPreview(bool shown, double fraction, const std::string& text) = 0;
  // The play button reads "暂停" while the preview plays, else "播放".
  virtual void setPlaying(bool playing) = 0;
  virtual void close() = 0;
};

struct ScannerScreenActions {
  std::function<void()> onManualEntry;  // "手动输入"
  std::function<void()> onTorch;        // "闪光灯" / "关闭"
  std::function<void()> onCancel;       // "取消扫描"
};

struct ManualEntryActions {
  std::function<void(const std::string& text)> onConfirm;  // the confirm button
  std::function<void()> onSwitch;                          // "扫描切换"
  std::function<void()> onCancel;                          // "取消"
};

// The code scanner over the pages: the camera's picture with the aiming
// frame, the bands, the label "条码过长请横屏扫描" and the tool bar; and the
// screen for typing a code. One of the two is up at a time.
class ScannerScreenUi {
 public:
  virtual ~ScannerScreenUi() = default;
  virtual void showScanner(ScannerScreenActions actions) = 0;
  // The newest camera picture (8-bit grey, see MediaFrame).
  virtual void showFrame(const MediaFrame& grey) = 0;
  // The torch button reads "关闭" while the torch is on, else "闪光灯".
  virtual void setTorch(bool on) = 0;
  // Replaces the scanner with the typing screen, its field focused.
  virtual void showManualEntry(ManualEntryActions actions) = 0;
  // Takes down whichever screen is up, without a report.
  virtual void close() = 0;
};

}  // namespace corvane::platform
