#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::filemgr {

// Numbers arrive from page script as text. These read them the way the
// page's numbers have always been read: leading white space, an optional
// sign, then decimal digits up to the first other character; 0 when there
// are none. Values beyond the type's range saturate.
std::int64_t longLongValue(std::string_view text);
std::int32_t intValue(std::string_view text);

// A 64-bit value used as a signed 32-bit count or position: the low 32 bits,
// as the file calls have always taken them.
std::int32_t asInt32(std::int64_t value);

}  // namespace corvane::filemgr
