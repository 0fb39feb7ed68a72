#pragma once

#include <string>

namespace corvane::platform {

// Short sounds the engine plays itself (the status-bar notice's chime).
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts playing the sound file at `path` and returns at once. A machine
  // that cannot play it plays nothing; nothing fails.
  virtual void play(const std::string& path) = 0;
};

}  // namespace corvane::platform
