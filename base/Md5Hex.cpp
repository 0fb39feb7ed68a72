/*
 * Hashes text with OpenSSL's MD5 and returns it as 32 hex digits.
 */
#include "base/Md5Hex.h"

#include <openssl/evp.h>

#include <array>

namespace corvane::base {

std::string md5Hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // An OpenSSL setup that offers no MD5 fails here, and callers then get an empty string.
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(static_cast<size_t>(length) * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace corvane::base
