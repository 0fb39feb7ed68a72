#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <ctime>
#include <optional>
#include <span>

namespace corvane {

// An entry's time stamp in the archive's local calendar form. Times outside
// what the format can hold (1980 to 2107) are clamped to its ends.
tm_zip zipTimeFromFileTime(std::time_t time);

// The modification time to give an extracted file: the exact UTC time of
// the "UT" extra field when the archive carries one, otherwise the local
// calendar time every entry has.
std::time_t fileTimeFromEntry(const tm_unz& calendarTime, std::span<const unsigned char> extra);

}  // namespace corvane
