/*
 * Turns decimal text into integers without failing: unreadable text gives 0 and longLongValue and
 * intValue clamp large numbers, while asInt32 wraps instead.
 */
#include "plugins/filemgr/NumericArgument.h"

#include <cctype>
#include <limits>

namespace corvane::filemgr {

std::int64_t longLongValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulated as a negative number so that the most negative value fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool saturated = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // Tests whether the next step would pass the minimum before doing it. After 922337203685477580
    // a digit 8 still fits and gives exactly kMin, while a 9 saturates.
    if (value < (kMin + digit) / 10) {
      saturated = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (saturated) {
    return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  }
  if (negative) {
    return value;
  }
  // "9223372036854775808" accumulates to kMin, whose negation would overflow, so it becomes the
  // maximum.
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::int32_t intValue(std::string_view text) {
  const std::int64_t value = longLongValue(text);
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t asInt32(std::int64_t value) {
  // Drops the high bits: 4294967297 becomes 1, and 3000000000 becomes -1294967296, where intValue
  // would give 2147483647.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace corvane::filemgr
