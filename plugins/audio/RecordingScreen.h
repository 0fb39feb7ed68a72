#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/AudioFilePlayer.h"
#include "platform/MainLoop.h"
#include "platform/MediaPipelines.h"
#include "plugins/audio/CafRecorder.h"
#include "plugins/audio/PlayerManager.h"

namespace corvane::platform {
class Platform;
}

namespace corvane::plugins {

// Drives the recording screen: records a voice memo (AMR through the shared
// PlayerManager, or uncompressed CAF), counts the time, previews the
// recording and hands its path over on "使用". The screen itself only draws.
class RecordingScreen {
 public:
  enum class Format { Amr, Caf };

  // `onUse` receives the recording's path; `onClosed` is called when the
  // user closed the screen without using it. Neither is called after the
  // RecordingScreen is gone. Both may destroy it.
  RecordingScreen(platform::Platform& platform, platform::MediaSettings media, Format format,
                  std::filesystem::path file, std::function<void(const std::string&)> onUse,
                  std::function<void()> onClosed);
  ~RecordingScreen();
  RecordingScreen(const RecordingScreen&) = delete;
  RecordingScreen& operator=(const RecordingScreen&) = delete;

  // False when the platform has no recording screen.
  bool show();
  bool recording() const { return recording_; }

  // "HH:mm:ss" of `seconds`, the hours wrapping from 99 to 0.
  static std::string clockText(long seconds);

 private:
  void toggleRecord();
  void startRecording();
  void stopRecording();
  void togglePlay();
  void stopPreview();
  void previewFinished();
  void showProgress();
  void use();
  void closeScreen();
  void stopAll();
  double recordedSeconds() const;

  platform::Platform& platform_;
  platform::MediaSettings media_;
  Format format_;
  std::filesystem::path file_;
  std::function<void(const std::string&)> onUse_;
  std::function<void()> onClosed_;
  CafRecorder caf_;
  std::unique_ptr<platform::AudioFilePlayer> preview_;
  // The AMR player tells this screen of the end only while it lives.
  std::shared_ptr<PlayerManager::Delegate> amrDelegate_;
  bool recording_ = false;
  bool playing_ = false;
  bool hasRecording_ = false;
  long seconds_ = 0;
  bool lit_ = false;
  std::int64_t previewStartedMs_ = 0;
  platform::TimerHandle clock_;
  platform::TimerHandle progress_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane::plugins
