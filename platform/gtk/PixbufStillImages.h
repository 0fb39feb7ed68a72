#pragma once

#include <optional>
#include <string>

#include "platform/MediaScreens.h"

namespace corvane::platform::gtk {

// Still pictures through gdk-pixbuf; the pictures folder is the desktop's
// (XDG "PICTURES").
class PixbufStillImages final : public StillImages {
 public:
  bool writeJpeg(const MediaFrame& rgba, double quality, const std::string& path,
                 std::string& why) override;
  std::optional<MediaFrame> read(const std::string& path, std::string& why) override;
  std::string picturesFolder() const override;

  // The libjpeg quality (1-100) a quality from 0.0 to 1.0 becomes.
  static int jpegQuality(double quality);
};

}  // namespace corvane::platform::gtk
