#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/MediaPipelines.h"
#include "plugins/audio/AmrPlayer.h"
#include "plugins/audio/AmrRecorder.h"

namespace corvane::plugins {

// The one AMR player and the one AMR recorder of the process, shared by
// every page: a page that starts playback stops whatever another page
// played.
class PlayerManager {
 public:
  // Told of the playback it asked for; held weakly, so a screen that is gone
  // hears nothing more.
  struct Delegate {
    std::function<void()> onFinished;
  };

  // The manager of the process for these pipelines, made on first use.
  static PlayerManager& shared(platform::MediaPipelines& pipelines);
  // Ends every manager's playback and recording and forgets them (for an
  // engine that is going away, and for tests).
  static void releaseAll();

  // Stops the running playback, or else starts `path` from its beginning on
  // the sink `sink`.
  void playStop(const std::filesystem::path& path, const std::string& sink);
  void stopPlaying();
  bool playStatus() const { return player_.playing(); }
  // File bytes decoded by the current or last playback.
  std::size_t bytesPlayed() const { return player_.bytesRead(); }
  void setDelegate(std::weak_ptr<Delegate> delegate) { delegate_ = std::move(delegate); }

  // Starts recording `source` into `path` (replacing it); false, with `why`
  // in the engine log, when nothing records.
  bool startRecording(const std::string& source, const std::filesystem::path& path);
  void stopRecording();
  bool recordStatus() const { return recorder_.recording(); }
  std::size_t recordedFrames() const { return recorder_.frames(); }

 private:
  explicit PlayerManager(platform::MediaPipelines& pipelines);

  AmrPlayer player_;
  AmrRecorder recorder_;
  std::weak_ptr<Delegate> delegate_;
};

}  // namespace corvane::plugins
