#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/MediaPipelines.h"
#include "platform/MediaScreens.h"

namespace corvane::media {

// The camera source's pictures shown on the camera screen while the owner
// keeps it: every picture goes to the screen, the newest is kept. Nothing is
// reported after the feed is stopped or destroyed.
class CameraFeed {
 public:
  CameraFeed() = default;
  CameraFeed(const CameraFeed&) = delete;
  CameraFeed& operator=(const CameraFeed&) = delete;

  // Runs `description` (whose application sink "out" hands out RGBA
  // pictures). `onFailure` hears why the pipeline stopped working, `onEnd`
  // that it finished after finish(). False with `why` when it cannot be
  // built.
  bool start(platform::MediaPipelines& pipelines, platform::CameraScreenUi& screen,
             const std::string& description, std::function<void(const std::string&)> onFailure,
             std::function<void()> onEnd, std::string& why);
  void stop();
  // Ends the stream so that what the pipeline writes is completed.
  void finish();
  bool running() const { return pipeline_ != nullptr; }
  // The newest picture, absent before the first.
  const std::optional<platform::MediaFrame>& newest() const { return newest_; }

  // What the camera source becomes for the screen: RGBA pictures at "out".
  static std::string previewPipeline(const std::string& cameraSource);
  // The same, while the pictures are also stored as a QuickTime movie
  // (motion JPEG) in `file`.
  static std::string recordingPipeline(const std::string& cameraSource, const std::string& file);

 private:
  std::unique_ptr<platform::MediaPipeline> pipeline_;
  std::optional<platform::MediaFrame> newest_;
};

// `text` as a quoted value of a pipeline description.
std::string quotedPipelineValue(const std::string& text);

}  // namespace corvane::media
