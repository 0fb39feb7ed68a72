#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/AudioFilePlayer.h"

namespace corvane::platform::gst {

// Audio files played by GStreamer's playbin into the configured sink. A file
// starts prerolling when it is opened; the bus, watched on the main
// context, tells when it is ready or why it cannot be played.
class GstAudioFilePlayers final : public AudioFilePlayers {
 public:
  std::unique_ptr<AudioFilePlayer> open(const std::string& path, const std::string& sink,
                                        std::function<void()> onFinished,
                                        std::string& why) override;
};

}  // namespace corvane::platform::gst
