#pragma once

#include <cstddef>

#include "platform/NativeWindow.h"

namespace corvane::platform::gtk {

// Where the parts of the media screens sit, in window points. Every screen
// covers the whole window and has a black bar 44 points high at the top
// with its one button ("取消", "返回" or "完成", 60 points wide) on the left.
struct MediaScreenLayout {
  static constexpr double kBarHeight = 44;
  static constexpr double kButtonWidth = 60;
  // The camera's shutter: a round button 64 points across, in the middle
  // of a band 90 points high along the bottom.
  static constexpr double kShutterBand = 90;
  static constexpr double kShutterSize = 64;
  // The photo library grid: three square cells a row.
  static constexpr int kGridColumns = 3;
  // The movie player's list of items, when it has several: rows 44 points
  // high under a picture that takes the upper half.
  static constexpr double kListRowHeight = 44;

  static Rect barButton() { return {0, 0, kButtonWidth, kBarHeight}; }
  static Rect shutter(const Rect& window) {
    return {(window.width - kShutterSize) / 2,
            window.height - kShutterBand + (kShutterBand - kShutterSize) / 2, kShutterSize,
            kShutterSize};
  }
  // What lies under the bar (the camera's picture leaves the shutter band).
  static Rect cameraPicture(const Rect& window) {
    return {0, kBarHeight, window.width, window.height - kBarHeight - kShutterBand};
  }
  static Rect content(const Rect& window) {
    return {0, kBarHeight, window.width, window.height - kBarHeight};
  }
  static Rect gridCell(const Rect& window, size_t index) {
    const double side = window.width / kGridColumns;
    return {side * static_cast<double>(index % kGridColumns),
            kBarHeight + side * static_cast<double>(index / kGridColumns), side, side};
  }
};

}  // namespace corvane::platform::gtk
