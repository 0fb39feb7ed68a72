#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::e2e {

// What an X window shows now, read from the X server: the picture a user
// sees, whatever the program inside believes it drew.
class WindowPicture {
 public:
  struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
  };

  // The window with this id (decimal) on $DISPLAY; absent when it cannot be
  // read.
  static std::optional<WindowPicture> take(const std::string& windowId);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;  // 0xRRGGBB, row by row
};

}  // namespace corvane::e2e
