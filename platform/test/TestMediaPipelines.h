#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MediaPipelines.h"

namespace corvane::platform::test {

// Pipelines that run nowhere: a test reads the descriptions the engine
// asked for, hands frames, ends and failures to the running ones, and reads
// what the engine fed in.
class TestMediaPipelines final : public MediaPipelines {
 public:
  struct Running {
    std::string description;
    MediaEvents events;
    std::vector<std::uint8_t> fed;
    bool inputEnded = false;
    bool finished = false;  // finish() was called
    bool stopped = false;
  };

  std::unique_ptr<MediaPipeline> start(const std::string& description, MediaEvents events,
                                       std::string& why) override;

  // Descriptions containing this text fail to build.
  std::string refuse;
  // Every pipeline started, the stopped ones included, oldest first.
  std::vector<std::shared_ptr<Running>> started;

  // The newest pipeline still running, or null.
  Running* current() const;
};

}  // namespace corvane::platform::test
