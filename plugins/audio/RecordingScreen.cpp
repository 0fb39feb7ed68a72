/*
 * Moves between idle, recording, recorded and previewing as the recorder screen's buttons are
 * pressed. Starting a recording ends a running preview, and a preview needs a finished recording.
 * AMR goes through the shared manager, CAF through this object's own recorder and a player opened
 * for each preview, but both use the same flags, timers and screen updates. The paths that close
 * the screen stop all activity first and call the owner last, because the owner may destroy this
 * object in that call.
 */
#include "plugins/audio/RecordingScreen.h"

#include <algorithm>
#include <cstdio>

#include "base/BUtility.h"
#include "platform/Platform.h"

namespace corvane::plugins {

namespace {

constexpr std::chrono::milliseconds kClockStep{1000};
constexpr std::chrono::milliseconds kProgressStep{200};
constexpr double kAmrFrameSeconds = 0.02;

std::string minutesText(double seconds) {
  // Negative input becomes 0 and the minutes wrap at 100: 75.9 seconds gives "01:15", 6000 gives
  // "00:00".
  const long whole = std::max(0L, static_cast<long>(seconds));
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60 % 100, whole % 60);
  return text;
}

}  // namespace

std::string RecordingScreen::clockText(long seconds) {
  // 3725 seconds gives "01:02:05"; 360000, a full 100 hours, gives "00:00:00".
  const long hours = seconds / 3600 % 100;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", hours, seconds / 60 % 60, seconds % 60);
  return text;
}

RecordingScreen::RecordingScreen(platform::Platform& platform, platform::MediaSettings media,
                                 Format format, std::filesystem::path file,
                                 std::function<void(const std::string&)> onUse,
                                 std::function<void()> onClosed)
    : platform_(platform),
      media_(std::move(media)),
      format_(format),
      file_(std::move(file)),
      onUse_(std::move(onUse)),
      onClosed_(std::move(onClosed)),
      caf_(*platform.media()) {}

RecordingScreen::~RecordingScreen() {
  // Stopping comes before closing because ending a preview still writes to the screen.
  stopAll();
  if (auto* ui = platform_.recorderScreen()) {
    ui->close();
  }
}

bool RecordingScreen::show() {
  platform::RecorderScreenUi* ui = platform_.recorderScreen();
  if (ui == nullptr || platform_.media() == nullptr) {
    return false;
  }
  std::weak_ptr<int> alive = alive_;
  // Wraps a member function so that a button pressed after this object is gone does nothing. No
  // code may follow the action inside the wrapper, since use and closeScreen can end in the
  // destruction of this object.
  auto guarded = [this, alive](void (RecordingScreen::*action)()) {
    return [this, alive, action] {
      if (!alive.expired()) {
        (this->*action)();
      }
    };
  };
  ui->show({guarded(&RecordingScreen::toggleRecord), guarded(&RecordingScreen::togglePlay),
            guarded(&RecordingScreen::use), guarded(&RecordingScreen::closeScreen)});
  ui->setTime(clockText(0));
  return true;
}

void RecordingScreen::toggleRecord() {
  if (recording_) {
    stopRecording();
  } else {
    startRecording();
  }
}

void RecordingScreen::startRecording() {
  // The preview reads the file that is removed just below, so it has to end first.
  stopPreview();
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  std::filesystem::remove(file_, ignored);
  bool started = false;
  std::string why;
  if (format_ == Format::Amr) {
    PlayerManager& manager = PlayerManager::shared(*platform_.media());
    // The AMR recorder is shared, so a recording already running elsewhere is left alone and this
    // start fails with the alert below. The manager's own reason goes only to the log.
    started = !manager.recordStatus() && manager.startRecording(media_.audioSource, file_);
    why = "the microphone cannot be opened (audio_source \"" + media_.audioSource + "\")";
  } else {
    started = caf_.start(media_.audioSource, file_, why);
  }
  if (!started) {
    if (auto* alerts = platform_.alerts()) {
      alerts->show(" ", why, {"确定"}, nullptr);
    }
    return;
  }
  recording_ = true;
  hasRecording_ = false;
  seconds_ = 0;
  auto* ui = platform_.recorderScreen();
  ui->setRecording(true);
  ui->setPreview(false, 0, "");
  ui->setTime(clockText(0));
  // The running clock counts timer ticks, while the length shown after stopping comes from the
  // recorder's frames, so the two can differ a little.
  clock_ = platform_.mainLoop().addTimer(kClockStep, platform::TimerRepeat::Repeating, [this] {
    ++seconds_;
    lit_ = !lit_;
    if (auto* screen = platform_.recorderScreen()) {
      screen->setTime(clockText(seconds_));
      screen->setLight(lit_);
    }
  });
}

double RecordingScreen::recordedSeconds() const {
  if (format_ == Format::Amr) {
    // The recorder's frame count gives the length: 250 AMR frames of 0.02 seconds make 5 seconds.
    return static_cast<double>(PlayerManager::shared(*platform_.media()).recordedFrames()) *
           kAmrFrameSeconds;
  }
  // For CAF the count is divided by the sample rate, so 88200 frames make 2 seconds.
  return static_cast<double>(caf_.frames()) / 44100.0;
}

// Unlike stopAll, this marks the recording as ready for preview and resets the screen. The total
// is read after the recorder has stopped, so that it covers the whole recording.
void RecordingScreen::stopRecording() {
  clock_.reset();
  if (format_ == Format::Amr) {
    PlayerManager::shared(*platform_.media()).stopRecording();
  } else {
    caf_.stop();
  }
  recording_ = false;
  hasRecording_ = true;
  seconds_ = 0;
  lit_ = false;
  auto* ui = platform_.recorderScreen();
  ui->setRecording(false);
  ui->setLight(false);
  ui->setTime(clockText(0));
  ui->setPreview(true, 0, minutesText(0) + " / " + minutesText(recordedSeconds()));
}

void RecordingScreen::togglePlay() {
  if (recording_ || !hasRecording_) {
    return;
  }
  if (playing_) {
    stopPreview();
    return;
  }
  if (format_ == Format::Amr) {
    PlayerManager& manager = PlayerManager::shared(*platform_.media());
    // The manager keeps only a weak pointer, so this member is what lets the end of playback
    // arrive. It also marks the shared player as in use by this screen, which stopPreview relies
    // on.
    amrDelegate_ = std::make_shared<PlayerManager::Delegate>();
    amrDelegate_->onFinished = [this] { previewFinished(); };
    manager.setDelegate(amrDelegate_);
    // playStop would only stop a file that is already playing, so that one is ended first and the
    // call below then starts this recording.
    if (manager.playStatus()) {
      manager.stopPlaying();
    }
    manager.playStop(file_, media_.audioSink);
    playing_ = manager.playStatus();
  } else if (auto* files = platform_.audioFiles()) {
    std::string why;
    std::weak_ptr<int> alive = alive_;
    preview_ = files->open(
        file_.string(), media_.audioSink,
        [this, alive] {
          if (!alive.expired()) {
            previewFinished();
          }
        },
        why);
    playing_ = preview_ && preview_->play();
    if (!preview_) {
      BUtility::writeLog("The recording cannot be played: " + why);
    } else if (playing_ && !preview_->prepared()) {
      // play() can succeed before the player is prepared, so a file that turns out unplayable is
      // reported here. An empty text means no failure.
      preview_->whenPrepared([this, alive](const std::string& failure) {
        if (alive.expired() || failure.empty()) {
          return;
        }
        BUtility::writeLog("The recording cannot be played: " + failure);
        previewFinished();
      });
    }
  }
  if (playing_) {
    previewStartedMs_ = platform_.mainLoop().nowMs();
    platform_.recorderScreen()->setPlaying(true);
    progress_ = platform_.mainLoop().addTimer(kProgressStep, platform::TimerRepeat::Repeating,
                                              [this] { showProgress(); });
  }
}

void RecordingScreen::showProgress() {
  const double total = recordedSeconds();
  // The manager gives no playback position, so an AMR preview uses the time since its start; an
  // opened player is asked for its own position instead. The result is capped at the total: 3 of
  // 12 seconds gives 0.25 and "00:03 / 00:12". A total of 0 keeps the bar at 0 and avoids the
  // division.
  double elapsed = static_cast<double>(platform_.mainLoop().nowMs() - previewStartedMs_) / 1000.0;
  if (preview_) {
    elapsed = preview_->position();
  }
  elapsed = std::min(elapsed, total);
  if (auto* ui = platform_.recorderScreen()) {
    ui->setPreview(true, total > 0 ? elapsed / total : 0,
                   minutesText(elapsed) + " / " + minutesText(total));
  }
}

void RecordingScreen::previewFinished() {
  // The player that ended is let go from the main loop, not from inside
  // its own report.
  std::weak_ptr<int> alive = alive_;
  platform_.mainLoop().post([this, alive] {
    if (!alive.expired()) {
      stopPreview();
    }
  });
}

void RecordingScreen::stopPreview() {
  progress_.reset();
  // Without a delegate this screen has started no AMR preview, and the shared player is left to
  // whoever uses it.
  if (amrDelegate_) {
    PlayerManager& manager = PlayerManager::shared(*platform_.media());
    if (manager.playStatus()) {
      manager.stopPlaying();
    }
    amrDelegate_.reset();
  }
  preview_.reset();
  // The screen is touched only when a preview was running, so calls made as a precaution change
  // nothing on it.
  if (playing_) {
    playing_ = false;
    if (auto* ui = platform_.recorderScreen()) {
      ui->setPlaying(false);
      ui->setPreview(true, 0, minutesText(0) + " / " + minutesText(recordedSeconds()));
    }
  }
}

// Leaves the recording light, clock and hasRecording_ as they are, because its callers close the
// screen right afterwards.
void RecordingScreen::stopAll() {
  stopPreview();
  if (recording_) {
    clock_.reset();
    if (format_ == Format::Amr) {
      PlayerManager::shared(*platform_.media()).stopRecording();
    } else {
      caf_.stop();
    }
    recording_ = false;
  }
}

void RecordingScreen::use() {
  std::error_code ignored;
  // Must be worked out before stopAll clears recording_. A file already at the path counts too, so
  // it can be used without recording anew.
  const bool recorded = recording_ || hasRecording_ || std::filesystem::exists(file_, ignored);
  stopAll();
  platform_.recorderScreen()->close();
  // The callbacks are moved into locals so that the one being run survives if it destroys this
  // object.
  auto onUse = std::move(onUse_);
  auto onClosed = std::move(onClosed_);
  if (recorded && onUse) {
    onUse(file_.string());
  } else if (onClosed) {
    onClosed();
  }
}

// A recording made so far stays on disk; only its path is not reported.
void RecordingScreen::closeScreen() {
  stopAll();
  platform_.recorderScreen()->close();
  if (auto onClosed = std::move(onClosed_)) {
    onClosed();
  }
}

}  // namespace corvane::plugins
