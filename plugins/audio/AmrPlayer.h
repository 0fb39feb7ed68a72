#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/MediaPipelines.h"

namespace corvane::plugins {

// Plays an AMR file through the sound output: the frames are decoded with
// the AMR decoder, 10 frames (200 ms) to a block, and played at their own
// pace through the configured sink.
class AmrPlayer {
 public:
  explicit AmrPlayer(platform::MediaPipelines& pipelines) : pipelines_(pipelines) {}

  // Told once when playback reached the end of the file or failed; not told
  // after stop().
  std::function<void()> onFinished;

  // Starts `path` from its beginning on the sink `sink`. False when the
  // file is no AMR file (nothing plays, nothing is reported) or the sink
  // pipeline cannot be built.
  bool play(const std::filesystem::path& path, const std::string& sink);
  void stop();
  bool playing() const { return pipeline_ != nullptr; }
  // File bytes decoded so far, the magic line included.
  std::size_t bytesRead() const { return bytesRead_; }

  static std::string pipelineFor(const std::string& sink);

 private:
  void finish();

  platform::MediaPipelines& pipelines_;
  std::unique_ptr<platform::MediaPipeline> pipeline_;
  std::unique_ptr<platform::MediaPipeline> finished_;
  std::size_t bytesRead_ = 0;
};

}  // namespace corvane::plugins
