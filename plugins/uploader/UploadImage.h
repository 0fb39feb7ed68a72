#pragma once

#include <optional>
#include <string>

namespace corvane {

struct ImageSize {
  int width = 0;
  int height = 0;
  bool operator==(const ImageSize&) const = default;
};

// The size an uploaded picture is drawn at: at most 640 wide while under
// 960 high, otherwise 960 high, keeping its proportions.
ImageSize uploadSize(ImageSize original);

// The JPEG quality (0-100) for an upload's quality setting: 1 → 100,
// 2 → 75, 4 → 25, any other → 50.
int uploadJpegQuality(int setting);

// Loads the image at `path`, draws it at uploadSize() and encodes it as a
// JPEG at uploadJpegQuality(setting). Absent when the file cannot be read
// as an image or encoded.
std::optional<std::string> reencodeForUpload(const std::string& path, int setting);

}  // namespace corvane
