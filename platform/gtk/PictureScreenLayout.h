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

// The list player for sound, over the same screen: "关闭" on the left of the
// bar and "+" on its right; the item's name centred at y 120 and the time
// played at y 160; "上一首", "播放" / "暂停" and "下一首", 90 × 44 each and
// 15 apart, centred at y 220. The list of items covers everything under a
// bar of its own with "返回" on the left, in rows 44 points high.
struct TrackPlayerLayout {
  static constexpr double kControlWidth = 90;
  static constexpr double kControlHeight = 44;
  static constexpr double kControlGap = 15;
  enum Control { kPrevious, kPlay, kNext };

  static Rect listButton(const Rect& window) {
    return {window.width - MediaScreenLayout::kButtonWidth, 0, MediaScreenLayout::kButtonWidth,
            MediaScreenLayout::kBarHeight};
  }
  static Rect title(const Rect& window) { return {0, 120, window.width, 30}; }
  static Rect time(const Rect& window) { return {0, 160, window.width, 20}; }
  static Rect control(const Rect& window, Control which) {
    const double all = 3 * kControlWidth + 2 * kControlGap;
    return {(window.width - all) / 2 + static_cast<int>(which) * (kControlWidth + kControlGap), 220,
            kControlWidth, kControlHeight};
  }
  static Rect row(const Rect& window, size_t index) {
    return {0, MediaScreenLayout::kBarHeight + MediaScreenLayout::kListRowHeight * index,
            window.width, MediaScreenLayout::kListRowHeight};
  }
};

}  // namespace corvane::platform::gtk
