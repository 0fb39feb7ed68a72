#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::base {

// AES-256 in CBC mode with an all-zero initialisation vector and PKCS #7
// padding; the key is the first 32 bytes of `keyString`, and a shorter key
// string is refused. The Base64 text carries no line breaks.
std::optional<std::string> aesEncryptToBase64(std::string_view plain, std::string_view keyString);

// The inverse of aesEncryptToBase64. White space around and inside the
// Base64 text is ignored. Absent for a short key, text that is not Base64,
// a wrong key (bad padding) or a result that is not UTF-8 text.
std::optional<std::string> aesDecryptFromBase64(std::string_view base64,
                                                std::string_view keyString);

}  // namespace corvane::base
