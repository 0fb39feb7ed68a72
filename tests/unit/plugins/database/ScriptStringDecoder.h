#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::testing {

// The value a script engine gives the body of a single-quoted string
// literal: escapes undone, a backslash before a line end dropped with it.
// Absent for an escape the page could not read.
std::optional<std::string> decodeScriptString(std::string_view body);

}  // namespace corvane::testing
