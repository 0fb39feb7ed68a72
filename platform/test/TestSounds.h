#pragma once

#include <string>
#include <vector>

#include "platform/SoundPlayer.h"

namespace corvane::platform::test {

// Remembers every sound the engine asked to play, in order.
class TestSounds final : public SoundPlayer {
 public:
  void play(const std::string& path) override { played.push_back(path); }

  std::vector<std::string> played;
};

}  // namespace corvane::platform::test
