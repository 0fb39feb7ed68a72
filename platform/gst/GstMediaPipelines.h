#pragma once

#include <memory>
#include <string>

#include "platform/MediaPipelines.h"

namespace corvane::platform::gst {

// Media pipelines over GStreamer, built from their descriptions. Buffers of
// the application sink named "out" and the bus's messages reach the owner
// through the default GLib main context.
class GstMediaPipelines final : public MediaPipelines {
 public:
  std::unique_ptr<MediaPipeline> start(const std::string& description, MediaEvents events,
                                       std::string& why) override;
};

}  // namespace corvane::platform::gst
