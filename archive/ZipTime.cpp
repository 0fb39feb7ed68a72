/*
 * Converts modification times between time_t and the calendar fields of ZIP entries. Both
 * directions use the machine's local time zone, so a calendar stamp read in another zone yields a
 * different instant; the extra field, when present, avoids this. The functions share no state.
 */
#include "archive/ZipTime.h"

#include <cstdint>

namespace corvane {

namespace {

constexpr std::uint16_t kExtendedTimestampTag = 0x5455;  // "UT"

// Walks records made of a two-byte tag, a two-byte size and the data, low byte first. With size 5
// at position 0, data starts at 4 and the next record at 9.
std::optional<std::time_t> extendedTimestamp(std::span<const unsigned char> extra) {
  size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    const std::uint16_t tag = static_cast<std::uint16_t>(extra[pos] | (extra[pos + 1] << 8));
    const size_t size = static_cast<size_t>(extra[pos + 2] | (extra[pos + 3] << 8));
    const size_t data = pos + 4;
    // Keeps the reads below inside the span.
    if (data + size > extra.size()) {
      return std::nullopt;
    }
    // The first data byte flags which times follow; the modification time
    // comes first when its bit is set.
    if (tag == kExtendedTimestampTag && size >= 5 && (extra[data] & 1) != 0) {
      const std::uint32_t value = static_cast<std::uint32_t>(extra[data + 1]) |
                                  (static_cast<std::uint32_t>(extra[data + 2]) << 8) |
                                  (static_cast<std::uint32_t>(extra[data + 3]) << 16) |
                                  (static_cast<std::uint32_t>(extra[data + 4]) << 24);
      return static_cast<std::time_t>(value);
    }
    pos = data + size;
  }
  return std::nullopt;
}

}  // namespace

tm_zip zipTimeFromFileTime(std::time_t time) {
  std::tm local{};
  // Midnight on 1 January 1980, as months count from 0. Also returned when localtime_r fails.
  tm_zip result{0, 0, 0, 1, 0, 1980};
  if (::localtime_r(&time, &local) == nullptr || local.tm_year + 1900 < 1980) {
    return result;
  }
  if (local.tm_year + 1900 > 2107) {
    // Seconds stop at 58 because the format stores them in steps of two.
    return tm_zip{58, 59, 23, 31, 11, 2107};
  }
  result.tm_sec = static_cast<uInt>(local.tm_sec);
  result.tm_min = static_cast<uInt>(local.tm_min);
  result.tm_hour = static_cast<uInt>(local.tm_hour);
  result.tm_mday = static_cast<uInt>(local.tm_mday);
  result.tm_mon = static_cast<uInt>(local.tm_mon);
  result.tm_year = static_cast<uInt>(local.tm_year + 1900);
  return result;
}

std::time_t fileTimeFromEntry(const tm_unz& calendarTime, std::span<const unsigned char> extra) {
  if (auto exact = extendedTimestamp(extra)) {
    return *exact;
  }
  std::tm local{};
  local.tm_sec = static_cast<int>(calendarTime.tm_sec);
  local.tm_min = static_cast<int>(calendarTime.tm_min);
  local.tm_hour = static_cast<int>(calendarTime.tm_hour);
  local.tm_mday = static_cast<int>(calendarTime.tm_mday);
  local.tm_mon = static_cast<int>(calendarTime.tm_mon);
  local.tm_year = static_cast<int>(calendarTime.tm_year) - 1900;
  // Lets mktime work out daylight saving; 0 would shift summer times.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace corvane
