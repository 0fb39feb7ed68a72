#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MediaPipelines.h"
#include "plugins/audio/AmrCodec.h"
#include "plugins/audio/AmrFile.h"

namespace corvane::plugins {

// Records the microphone into an AMR file: 8000 Hz mono from the audio
// source pipeline, each 20 ms doubled (clamped), encoded at 4.75 kbit/s and
// appended to the file as it arrives.
class AmrRecorder {
 public:
  explicit AmrRecorder(platform::MediaPipelines& pipelines) : pipelines_(pipelines) {}

  // Told when recording ended by itself: the source ran out (nullopt) or
  // failed (why). Not told after stop().
  std::function<void(std::optional<std::string> failure)> onStopped;

  // Starts recording from the pipeline description `source` into `path`,
  // replacing the file. False, with `why`, when the file cannot be created
  // or the source pipeline cannot be built; nothing is recording then.
  bool start(const std::string& source, const std::filesystem::path& path, std::string& why);
  // Stops at once and closes the file; what the source had delivered is in
  // it. Nothing happens when not recording.
  void stop();
  bool recording() const { return pipeline_ != nullptr; }
  // Frames written by the current or last recording.
  std::size_t frames() const { return frames_; }

  // The pipeline that turns `source` into what the encoder takes.
  static std::string pipelineFor(const std::string& source);

 private:
  void take(const platform::MediaFrame& frame);
  void finish(std::optional<std::string> failure);

  platform::MediaPipelines& pipelines_;
  AmrEncoder encoder_;
  std::unique_ptr<platform::MediaPipeline> pipeline_;
  // A pipeline that ended by itself, kept until it can be let go safely.
  std::unique_ptr<platform::MediaPipeline> finished_;
  std::optional<AmrWriter> writer_;
  std::vector<std::int16_t> pending_;  // samples short of a whole frame
  std::size_t frames_ = 0;
};

}  // namespace corvane::plugins
