/*
 * Builds the pipeline descriptions for preview and recording and runs one pipeline at a time,
 * sending each frame to the screen and keeping the latest for a still. stop() drops the pipeline
 * at once, while finish() asks it to end its stream, after which onEnd is expected.
 */
#include "plugins/camera/CameraFeed.h"

#include <utility>

namespace corvane::media {
namespace {

// The screen shows what arrives; a slow screen loses pictures, never
// time.
constexpr const char* kToScreen =
    "videoconvert ! video/x-raw,format=RGBA ! appsink name=out sync=true max-buffers=2 drop=true";

}  // namespace

std::string quotedPipelineValue(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Quotes and backslashes get a backslash in front, so a"b becomes "a\"b" and cannot end the
    // value early.
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + "\"";
}

std::string CameraFeed::previewPipeline(const std::string& cameraSource) {
  return cameraSource + " ! " + kToScreen;
}

std::string CameraFeed::recordingPipeline(const std::string& cameraSource,
                                          const std::string& file) {
  // Each branch of the tee needs its queue: it gives the branch its own thread, without which one
  // sink could block the other.
  return cameraSource + " ! videoconvert ! tee name=split split. ! queue ! " + kToScreen +
         " split. ! queue ! videoconvert ! jpegenc ! qtmux ! filesink location=" +
         quotedPipelineValue(file);
}

bool CameraFeed::start(platform::MediaPipelines& pipelines, platform::CameraScreenUi& screen,
                       const std::string& description,
                       std::function<void(const std::string&)> onFailure,
                       std::function<void()> onEnd, std::string& why) {
  stop();
  // stop() keeps the last picture, so it is dropped here and newest() stays empty until this run
  // delivers one.
  newest_.reset();
  platform::MediaEvents events;
  platform::CameraScreenUi* shown = &screen;
  events.onFrame = [this, shown](platform::MediaFrame frame) {
    shown->showFrame(frame);
    newest_ = std::move(frame);
  };
  events.onError = std::move(onFailure);
  events.onEnd = std::move(onEnd);
  pipeline_ = pipelines.start(description, std::move(events), why);
  return pipeline_ != nullptr;
}

void CameraFeed::stop() {
  pipeline_.reset();
}

void CameraFeed::finish() {
  if (pipeline_) {
    pipeline_->finish();
  }
}

}  // namespace corvane::media
