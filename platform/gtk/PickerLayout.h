#pragma once

#include "platform/NativeWindow.h"
#include "platform/PickerUi.h"

namespace corvane::platform::gtk {

// Where the parts of the engine's pickers sit, in window points.
//
// The date and time sheet lies along the bottom of the window, as wide as
// the window: a header bar 40 points high with "取消" (41 × 30 at x 5, y 5)
// and "完成" (41 × 30, 5 points from the right edge), and the picker under
// it — spin buttons for hours and minutes 162 points high, or a calendar
// 240 points high (a month of days needs more room than wheels did).
struct DateSheetLayout {
  static constexpr double kHeaderHeight = 40;
  static constexpr double kTimeHeight = 162;
  static constexpr double kDateHeight = 240;
  static constexpr double kButtonWidth = 41;
  static constexpr double kButtonHeight = 30;
  static constexpr double kButtonInset = 5;

  Rect sheet;
  Rect cancel;
  Rect done;
  Rect picker;

  static DateSheetLayout compute(const Rect& window, PickerMode mode) {
    DateSheetLayout layout;
    const double pickerHeight = mode == PickerMode::Date ? kDateHeight : kTimeHeight;
    const double height = kHeaderHeight + pickerHeight;
    layout.sheet = {0, window.height - height, window.width, height};
    layout.cancel = {kButtonInset, layout.sheet.y + kButtonInset, kButtonWidth, kButtonHeight};
    layout.done = {window.width - kButtonInset - kButtonWidth, layout.sheet.y + kButtonInset,
                   kButtonWidth, kButtonHeight};
    layout.picker = {0, layout.sheet.y + kHeaderHeight, window.width, pickerHeight};
    return layout;
  }
};

// The contact picker covers the whole window: a navigation bar 44 points
// high with "取消" on its right, a search field 44 points high, then the
// people in rows of 60 points; rows the search leaves out take no room.
struct ContactPickerLayout {
  static constexpr double kBarHeight = 44;
  static constexpr double kSearchHeight = 44;
  static constexpr double kRowHeight = 60;
  static constexpr double kCancelWidth = 60;

  Rect cancel;
  Rect search;
  // The row shown at `position` (0 for the first visible one).
  Rect row(const Rect& window, int position) const {
    return {0, kBarHeight + kSearchHeight + kRowHeight * position, window.width, kRowHeight};
  }

  static ContactPickerLayout compute(const Rect& window) {
    ContactPickerLayout layout;
    layout.cancel = {window.width - kCancelWidth, 0, kCancelWidth, kBarHeight};
    layout.search = {0, kBarHeight, window.width, kSearchHeight};
    return layout;
  }
};

}  // namespace corvane::platform::gtk
