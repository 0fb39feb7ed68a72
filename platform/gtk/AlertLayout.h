#pragma once

#include <cstddef>
#include <vector>

#include "platform/NativeWindow.h"

namespace corvane::platform::gtk {

// Where the parts of the engine's alerts sit, in window points. The alert is
// a box of fixed width in the middle of the window, as the phone draws it:
// the texts on top, a prompt's field under them, and the buttons along the
// bottom, side by side when there are one or two, one under the other when
// there are more. The action sheet is a panel at the bottom of the window
// with its title, its buttons and, set apart below them, the cancel button.
struct AlertLayout {
  static constexpr double kWidth = 270;
  static constexpr double kTextHeight = 106;
  static constexpr double kFieldRowHeight = 44;
  static constexpr double kFieldMargin = 10;
  static constexpr double kFieldHeight = 30;
  static constexpr double kButtonHeight = 44;

  enum class Field { None, Text };

  Rect box;
  Rect texts;
  Rect field;  // zero without a field
  std::vector<Rect> buttons;

  static AlertLayout compute(const Rect& window, size_t buttonCount, Field field) {
    AlertLayout layout;
    const bool sideBySide = buttonCount <= 2;
    const double buttonsHeight =
        sideBySide ? kButtonHeight : kButtonHeight * static_cast<double>(buttonCount);
    const double fieldHeight = field == Field::Text ? kFieldRowHeight : 0;
    const double height = kTextHeight + fieldHeight + buttonsHeight;
    layout.box = {(window.width - kWidth) / 2, (window.height - height) / 2, kWidth, height};
    layout.texts = {layout.box.x, layout.box.y, kWidth, kTextHeight};
    if (field == Field::Text) {
      layout.field = {layout.box.x + kFieldMargin, layout.box.y + kTextHeight,
                      kWidth - 2 * kFieldMargin, kFieldHeight};
    }
    const double buttonsTop = layout.box.y + kTextHeight + fieldHeight;
    for (size_t i = 0; i < buttonCount; ++i) {
      const auto at = static_cast<double>(i);
      if (sideBySide) {
        const double width = kWidth / static_cast<double>(buttonCount);
        layout.buttons.push_back({layout.box.x + at * width, buttonsTop, width, kButtonHeight});
      } else {
        layout.buttons.push_back(
            {layout.box.x, buttonsTop + at * kButtonHeight, kWidth, kButtonHeight});
      }
    }
    return layout;
  }
};

struct SheetLayout {
  static constexpr double kMargin = 10;
  static constexpr double kTitleHeight = 40;
  static constexpr double kButtonHeight = 44;
  static constexpr double kGap = 6;
  static constexpr double kCancelGap = 12;

  enum class Title { None, Shown };

  Rect sheet;
  Rect title;  // zero without a title
  // The other buttons from the top, then the cancel button.
  std::vector<Rect> buttons;

  static SheetLayout compute(const Rect& window, size_t otherCount, Title title) {
    SheetLayout layout;
    const auto others = static_cast<double>(otherCount);
    const double titleHeight = title == Title::Shown ? kTitleHeight : 0;
    const double height = kMargin + titleHeight + others * (kButtonHeight + kGap) + kCancelGap -
                          kGap + kButtonHeight + kMargin;
    layout.sheet = {0, window.height - height, window.width, height};
    const double width = window.width - 2 * kMargin;
    double y = layout.sheet.y + kMargin;
    if (title == Title::Shown) {
      layout.title = {kMargin, y, width, kTitleHeight};
      y += kTitleHeight;
    }
    for (size_t i = 0; i < otherCount; ++i) {
      layout.buttons.push_back({kMargin, y, width, kButtonHeight});
      y += kButtonHeight + kGap;
    }
    y += kCancelGap - kGap;
    layout.buttons.push_back({kMargin, y, width, kButtonHeight});
    return layout;
  }
};

}  // namespace corvane::platform::gtk
