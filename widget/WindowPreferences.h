#pragma once

#include <string>
#include <vector>

#include "widget/AllConfigParser.h"

namespace corvane {

// How a widget's application window starts, from the <preference> elements
// of its config.xml ("width", "height", "min-width", "min-height",
// "resizable", "fullscreen"). Sizes are logical pixels.
struct WindowPreferences {
  static constexpr int kDefaultWidth = 400;
  static constexpr int kDefaultHeight = 700;
  // Below this a page has no room to show anything; larger than this no
  // screen is.
  static constexpr int kSmallest = 100;
  static constexpr int kLargest = 16384;

  int width = kDefaultWidth;
  int height = kDefaultHeight;
  int minWidth = kSmallest;
  int minHeight = kSmallest;
  bool resizable = true;
  bool fullscreen = false;

  bool operator==(const WindowPreferences&) const = default;
};

// The window preferences a configuration dictionary asks for. Values that
// are not whole numbers in range, or not "true"/"false", are passed over
// with a line in `problems` saying so, and the default stands. A minimum
// larger than the size it limits raises that size.
WindowPreferences windowPreferences(const ConfigDict& dictionary,
                                    std::vector<std::string>* problems = nullptr);

}  // namespace corvane
