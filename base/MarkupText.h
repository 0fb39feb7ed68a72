#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Text made safe to place in HTML or XML, in element content and in quoted
// attribute values alike: the five markup characters become references,
// and control characters XML 1.0 does not allow become spaces.
std::string markupText(std::string_view text);

}  // namespace corvane
