#pragma once

#include <string>
#include <string_view>

namespace corvane::base {

// Lower-case hexadecimal MD5 digest of the bytes of `text`: the check value
// that platform requests carry. Not a secret and not a protection.
std::string md5Hex(std::string_view text);

}  // namespace corvane::base
