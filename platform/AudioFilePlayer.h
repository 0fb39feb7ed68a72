#pragma once

#include <functional>
#include <memory>
#include <string>

namespace corvane::platform {

// One audio file prepared for playback through the sound output, in any
// format the system decodes. Destroying it ends its playback at once.
//
// Preparing (finding the format, reaching an address on the network) runs
// without holding up the main loop. Calls made meanwhile take effect once
// the file is ready, in the order they were made.
class AudioFilePlayer {
 public:
  virtual ~AudioFilePlayer() = default;
  // Whether the preparation is over (ready or failed).
  virtual bool prepared() const = 0;
  // `then` is called once on the main loop when the preparation is over:
  // with an empty text when the file is ready, else with why it cannot be
  // played; posted at once when it is already over. Never after the player
  // is gone.
  virtual void whenPrepared(std::function<void(const std::string& why)> then) = 0;
  // Starts or resumes; true when it is playing afterwards (while preparing:
  // when it is going to play, so false only once preparing failed).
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
  // Starts preparing the file at `path` (or an address) for playback on the
  // sink pipeline description `sink` (see MediaSettings). `onFinished` is
  // called on the main loop each time the file has played to its end, never
  // after the player is gone. Null, with `why`, when what is known at once
  // rules playback out (the sink cannot be built, the file cannot be
  // opened); a file that turns out not to be decodable fails its
  // preparation instead (see whenPrepared).
  virtual std::unique_ptr<AudioFilePlayer> open(const std::string& path, const std::string& sink,
                                                std::function<void()> onFinished,
                                                std::string& why) = 0;
};

}  // namespace corvane::platform
