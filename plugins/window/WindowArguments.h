#pragma once

#include <string>

namespace corvane::window_args {

// The integer value of a text: an optional sign and the leading digits;
// a text without them counts as 0.
int number(const std::string& text);
// The value of a number with a fraction; a text without one counts as 0.
double real(const std::string& text);
// A duration given in milliseconds, in seconds; an empty text means 0.2 s.
double seconds(const std::string& milliseconds);

}  // namespace corvane::window_args
