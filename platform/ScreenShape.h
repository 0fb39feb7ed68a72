#pragma once

#include <algorithm>

namespace corvane::platform {

// On the desktop the device's screen is the application's window, and the
// device is held the way the window is shaped: landscape when it is wider
// than tall. Orientations are those of Platform::onDeviceOrientationChange.
inline bool isLandscapeOrientation(int orientation) {
  return orientation == 3 || orientation == 4;
}

// The orientation a screen of `width` × `height` has when the device was in
// `current`: a shape that matches keeps the current way round (upside down
// stays upside down), one that does not turns the device a quarter.
inline int orientationForScreen(int width, int height, int current) {
  const bool landscape = width > height;
  if (landscape == isLandscapeOrientation(current) && current >= 1 && current <= 4) {
    return current;
  }
  return landscape ? 3 : 1;
}

// A device profile keeps its screen the portrait way round; the shorter side
// is the width.
struct PortraitSize {
  int width;
  int height;
};
inline PortraitSize portraitSize(int width, int height) {
  return {std::min(width, height), std::max(width, height)};
}

}  // namespace corvane::platform
