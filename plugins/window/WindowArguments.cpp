#include "plugins/window/WindowArguments.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace corvane::window_args {

int number(const std::string& text) {
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // A value beyond an int is no id, size or flag set any caller knows.
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
    return 0;
  }
  return static_cast<int>(value);
}

double real(const std::string& text) {
  const double value = std::strtod(text.c_str(), nullptr);
  // "nan" and "inf" parse, but no duration, scale or angle can use them.
  return std::isfinite(value) ? value : 0;
}

double seconds(const std::string& milliseconds) {
  return milliseconds.empty() ? 0.2 : real(milliseconds) / 1000.0;
}

}  // namespace corvane::window_args
