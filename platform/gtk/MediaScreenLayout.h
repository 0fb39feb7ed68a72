#pragma once

#include <cmath>

#include "platform/NativeWindow.h"

namespace corvane::platform::gtk {

// Where the parts of the code scanner sit, in window points. The scanner is
// a portrait screen: on a window wider than tall it takes a portrait area
// as high as the window, 2:3 and centred, with black beside it, as a phone
// turns to portrait before it scans. In that area (W × H): a black band 90
// points high at the top holds the centred label "条码过长请横屏扫描" at
// y 40; a tool bar 55 points high lies along the bottom with "手动输入",
// "闪光灯" and "取消扫描" spread by equal spaces; a band 40 points high sits
// right above it. The aiming frame starts at y 80 and is W × (H − 185).
struct ScannerLayout {
  static constexpr double kTopBand = 90;
  static constexpr double kBottomBand = 40;
  static constexpr double kToolBar = 55;
  static constexpr double kButtonWidth = 80;
  static constexpr double kButtonHeight = 40;

  Rect area;
  Rect topBand;
  Rect label;
  Rect bottomBand;
  Rect toolBar;
  Rect aim;
  Rect manual;
  Rect torch;
  Rect cancel;

  static Rect portraitArea(const Rect& window) {
    if (window.width <= window.height) {
      return {0, 0, window.width, window.height};
    }
    const double width = std::round(window.height * 2 / 3);
    return {std::floor((window.width - width) / 2), 0, width, window.height};
  }

  static ScannerLayout compute(const Rect& window) {
    ScannerLayout layout;
    layout.area = portraitArea(window);
    const double x = layout.area.x;
    const double w = layout.area.width;
    const double h = layout.area.height;
    layout.topBand = {x, 0, w, kTopBand};
    layout.label = {x, 40, w, 20};
    layout.toolBar = {x, h - kToolBar, w, kToolBar};
    layout.bottomBand = {x, h - kToolBar - kBottomBand, w, kBottomBand};
    layout.aim = {x, 80, w, h - kTopBand - kBottomBand - kToolBar};
    const double space = (w - 3 * kButtonWidth) / 4;
    const double y = h - kToolBar + (kToolBar - kButtonHeight) / 2;
    layout.manual = {x + space, y, kButtonWidth, kButtonHeight};
    layout.torch = {x + 2 * space + kButtonWidth, y, kButtonWidth, kButtonHeight};
    layout.cancel = {x + 3 * space + 2 * kButtonWidth, y, kButtonWidth, kButtonHeight};
    return layout;
  }
};

// The screen for typing a code: the label "请输入条码:" at (10, H/4 − 40),
// the field at (5, H/4), W − 108 × 34, the confirm button at (W − 103, H/4),
// 98 × 34, and a tool bar 50 points high at y H + 48 − 314 with "扫描切换"
// on its left and "取消" on its right.
struct ManualEntryLayout {
  static constexpr double kToolBar = 50;
  static constexpr double kToolButtonWidth = 80;

  Rect label;
  Rect field;
  Rect confirm;
  Rect toolBar;
  Rect switchToScanner;
  Rect cancel;

  static ManualEntryLayout compute(const Rect& window) {
    ManualEntryLayout layout;
    const double w = window.width;
    const double quarter = window.height / 4;
    layout.label = {10, quarter - 40, 100, 20};
    layout.field = {5, quarter, w - 108, 34};
    layout.confirm = {w - 103, quarter, 98, 34};
    layout.toolBar = {0, window.height + 48 - 314, w, kToolBar};
    layout.switchToScanner = {5, layout.toolBar.y + 5, kToolButtonWidth, kToolBar - 10};
    layout.cancel = {w - 5 - kToolButtonWidth, layout.toolBar.y + 5, kToolButtonWidth,
                     kToolBar - 10};
    return layout;
  }
};

// The recording screen covers the window: a bar 44 points high with "关闭"
// on its left and "使用" on its right; the time "HH:mm:ss" centred at y 100
// with the recording light below it; the record button (120 × 44) at y 200;
// the preview's progress bar at y 280, its times below, and the play button
// at y 330.
struct RecorderLayout {
  static constexpr double kBar = 44;
  static constexpr double kBarButtonWidth = 60;
  static constexpr double kButtonWidth = 120;
  static constexpr double kButtonHeight = 44;

  Rect bar;
  Rect close;
  Rect use;
  Rect time;
  Rect light;
  Rect record;
  Rect progress;
  Rect progressText;
  Rect play;

  static RecorderLayout compute(const Rect& window) {
    RecorderLayout layout;
    const double w = window.width;
    layout.bar = {0, 0, w, kBar};
    layout.close = {0, 0, kBarButtonWidth, kBar};
    layout.use = {w - kBarButtonWidth, 0, kBarButtonWidth, kBar};
    layout.time = {0, 100, w, 40};
    layout.light = {w / 2 - 8, 150, 16, 16};
    layout.record = {w / 2 - kButtonWidth / 2, 200, kButtonWidth, kButtonHeight};
    layout.progress = {20, 280, w - 40, 10};
    layout.progressText = {0, 295, w, 20};
    layout.play = {w / 2 - kButtonWidth / 2, 330, kButtonWidth, kButtonHeight};
    return layout;
  }
};

}  // namespace corvane::platform::gtk
