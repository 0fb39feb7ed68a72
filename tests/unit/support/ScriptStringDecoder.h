#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::testing {

// Reads `body` as the inside of a single-quoted script string literal, the
// way a script engine would, and gives the string's value. Absent when the
// literal would end early or break: an unescaped quote, a line terminator,
// a line continuation (it would drop the line break), a malformed or octal
// escape.
std::optional<std::string> decodeScriptString(std::string_view body);

}  // namespace corvane::testing
