#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/MediaPipelines.h"

namespace corvane::plugins {

// Records the microphone uncompressed into a CAF file: linear PCM, 44100 Hz,
// two channels, 16-bit big-endian samples.
class CafRecorder {
 public:
  explicit CafRecorder(platform::MediaPipelines& pipelines);
  ~CafRecorder();
  CafRecorder(const CafRecorder&) = delete;
  CafRecorder& operator=(const CafRecorder&) = delete;

  // Told when recording ended by itself: the source ran out (nullopt) or
  // failed (why). Not told after stop().
  std::function<void(std::optional<std::string> failure)> onStopped;

  // Starts recording from the pipeline description `source` into `path`,
  // replacing the file. False, with `why`, when nothing records.
  bool start(const std::string& source, const std::filesystem::path& path, std::string& why);
  // Stops at once and closes the file.
  void stop();
  bool recording() const { return pipeline_ != nullptr; }
  // Sample frames (one sample of each channel) written so far.
  std::int64_t frames() const { return frames_; }

  static std::string pipelineFor(const std::string& source);

 private:
  struct File;
  void take(const platform::MediaFrame& frame);
  void finish(std::optional<std::string> failure);
  void closeFile();

  platform::MediaPipelines& pipelines_;
  std::unique_ptr<platform::MediaPipeline> pipeline_;
  std::unique_ptr<platform::MediaPipeline> finished_;
  std::unique_ptr<File> file_;
  std::int64_t frames_ = 0;
};

}  // namespace corvane::plugins
