#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::pay {

// RSA (PKCS #1 v1.5) over SHA-1 with keys given as the Base64 body of a PEM
// key, marker lines left out (line ends and blanks inside are ignored). The
// keys stay in memory.

// The signature of the UTF-8 bytes of `text` under a PKCS #8 RSA private
// key: Base64 without line breaks, every character other than 0-9, A-Z and
// a-z written as "%" and two upper-case hex digits. Absent when the key
// cannot be read or is not an RSA key.
std::optional<std::string> signText(std::string_view text, std::string_view privateKeyBase64);

// Whether `signatureBase64` is a valid signature of `text` under an X.509
// SubjectPublicKeyInfo RSA public key. Any failure counts as not verified.
bool verifyText(std::string_view text, std::string_view signatureBase64,
                std::string_view publicKeyBase64);

}  // namespace corvane::pay
