#pragma once

#include <string>

namespace corvane::base {

// The current local time written with a strftime format ("%Y-%m-%d" …);
// empty when the time or the format cannot be written.
std::string localTimeNow(const char* format);

}  // namespace corvane::base
