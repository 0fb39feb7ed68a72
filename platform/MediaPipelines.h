#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::platform {

// Where the media plugins take pictures and sound from and play sound to.
// Sources and sinks are pipeline descriptions ("v4l2src", "audiotestsrc
// is-live=true", "fakesink sync=true"), so a machine without a camera or a
// sound card can be given a stand-in; the photo library is a folder.
struct MediaSettings {
  std::string cameraSource = "v4l2src";
  std::string audioSource = "autoaudiosrc";
  std::string audioSink = "autoaudiosink";
  // Empty: the user's pictures folder as the desktop names it.
  std::string photoLibrary;
};

// One buffer a pipeline handed out at its element named "out": raw bytes
// and, for video, the picture's size (0 for sound).
struct MediaFrame {
  std::vector<std::uint8_t> bytes;
  int width = 0;
  int height = 0;
};

// What a running pipeline tells its owner, always on the main loop and never
// after the pipeline was destroyed.
struct MediaEvents {
  std::function<void(MediaFrame)> onFrame;
  // Every element has reached its end (a file source ran out, or the input
  // ended after endOfInput()).
  std::function<void()> onEnd;
  // The pipeline failed (a device that cannot be opened, an element that
  // is not installed); nothing more follows.
  std::function<void(const std::string& why)> onError;
};

// A pipeline that is playing. Destroying it stops it at once.
class MediaPipeline {
 public:
  virtual ~MediaPipeline() = default;
  // Feeds bytes into the element named "in" (an application source).
  virtual void push(std::vector<std::uint8_t> bytes) = 0;
  // No more bytes follow into "in": the pipeline drains and then ends.
  virtual void endOfInput() = 0;
  // Sends the end of the stream from every source: the pipeline finishes
  // what it writes (a muxer closes its file) and then ends.
  virtual void finish() {}
};

class MediaPipelines {
 public:
  virtual ~MediaPipelines() = default;
  // Builds the pipeline `description` names and starts it. Null, with
  // `why` set, when it cannot be built; a pipeline that is built but cannot
  // run (a device that is not there) reports onError instead.
  virtual std::unique_ptr<MediaPipeline> start(const std::string& description, MediaEvents events,
                                               std::string& why) = 0;
};

}  // namespace corvane::platform
