#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/AudioFilePlayer.h"

namespace corvane::platform::gst {

// Audio files played by GStreamer's playbin into the configured sink. A file
// is prepared (prerolled) when it is opened, so one that cannot be decoded
// is known at once.
class GstAudioFilePlayers final : public AudioFilePlayers {
 public:
  std::unique_ptr<AudioFilePlayer> open(const std::string& path, const std::string& sink,
                                        std::function<void()> onFinished,
                                        std::string& why) override;
};

}  // namespace corvane::platform::gst
