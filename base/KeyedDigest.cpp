/*
 * Computes an HMAC-SHA-256 in one OpenSSL call and spells the result as hex text.
 */
#include "base/KeyedDigest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

namespace corvane::base {

std::string keyedDigest(std::string_view key, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data(), &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(static_cast<size_t>(length) * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of the byte goes first, so 0xAF becomes "af" and 32 bytes become 64 digits.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace corvane::base
