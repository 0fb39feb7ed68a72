/*
 * Formats the current local time through a fixed buffer.
 */
#include "base/LocalTime.h"

#include <ctime>

namespace corvane::base {

std::string localTimeNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) {
    return {};
  }
  char text[64];
  // strftime returns 0 when the result and its terminator exceed 64 bytes, giving an empty string.
  const size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace corvane::base
