#pragma once

#include <functional>
#include <memory>
#include <string>

namespace corvane::platform {

// One audio file prepared for playback through the sound output, in any
// format the system decodes. Destroying it ends its playback at once.
class AudioFilePlayer {
 public:
  virtual ~AudioFilePlayer() = default;
  // Starts or resumes; true when it is playing afterwards.
  virtual bool play() = 0;
  virtual void pause() = 0;
  // Stops and goes back to the beginning.
  virtual void stop() = 0;
  // Goes back to the beginning, keeping whether it plays.
  virtual void rewind() = 0;
  virtual bool playing() const = 0;
  // 0.0 (silent) to 1.0 (full).
  virtual void setVolume(double volume) = 0;
  // Length of the file in seconds; 0 when unknown.
  virtual double duration() const = 0;
  // Seconds from the beginning to where it plays now.
  virtual double position() const = 0;
};

class AudioFilePlayers {
 public:
  virtual ~AudioFilePlayers() = default;
  // Prepares the file at `path` for playback on the sink pipeline
  // description `sink` (see MediaSettings). `onFinished` is called on the
  // main loop each time the file has played to its end, never after the
  // player is gone. Null, with `why`, when the file cannot be decoded or the
  // sink cannot be built.
  virtual std::unique_ptr<AudioFilePlayer> open(const std::string& path, const std::string& sink,
                                                std::function<void()> onFinished,
                                                std::string& why) = 0;
};

}  // namespace corvane::platform
