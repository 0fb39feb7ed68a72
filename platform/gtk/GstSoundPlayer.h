#pragma once

#include <string>

#include "platform/SoundPlayer.h"

namespace corvane::platform::gtk {

// Plays sounds through GStreamer, each in a pipeline of its own that is torn
// down when it ends. Where no audio output can be opened (a machine without
// a sound device or server) nothing is heard, the system log says so once,
// and nothing else happens.
class GstSoundPlayer final : public SoundPlayer {
 public:
  GstSoundPlayer() = default;
  ~GstSoundPlayer() override;
  GstSoundPlayer(const GstSoundPlayer&) = delete;
  GstSoundPlayer& operator=(const GstSoundPlayer&) = delete;

  void play(const std::string& path) override;

 private:
  struct Playing;
  void failed(const std::string& why);

  bool ready_ = false;
  bool told_ = false;
  Playing* playing_ = nullptr;  // a list of pipelines still running
};

}  // namespace corvane::platform::gtk
