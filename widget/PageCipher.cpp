/*
 * Enciphers and deciphers protected pages with one routine, since XORing twice with the same key
 * stream restores the input. Settings are validated once into a cipher, which both directions then
 * only read. The trailer stays outside the key stream, so a protected file is recognisable without
 * the key.
 */
#include "widget/PageCipher.h"

#include <cstring>

#include "base/HexDigit.h"

namespace corvane {

namespace {

// XORs `n` bytes of `in` with the key stream into `out`.
void applyKeyStream(const unsigned char* in, std::size_t n, unsigned char* out,
                    const PageCipher& cipher) {
  // Works on a copy, so every call starts from the same table and its result does not depend on
  // earlier calls.
  std::array<unsigned char, 256> s = cipher.initialState;
  const std::size_t keyLength = cipher.key.size();
  unsigned j = 0;
  for (unsigned i = 0; i < 256; ++i) {
    const auto k = static_cast<unsigned char>(cipher.key[i % keyLength]);
    j = (j + s[i] + k) & 0xFF;
    std::swap(s[i], s[j]);
  }
  unsigned a = 0;
  unsigned b = 0;
  for (std::size_t p = 0; p < n; ++p) {
    a = (a + 1) & 0xFF;
    b = (b + s[a]) & 0xFF;
    std::swap(s[a], s[b]);
    out[p] = static_cast<unsigned char>(in[p] ^ s[(s[a] + s[b]) & 0xFF]);
  }
}

}  // namespace

std::optional<PageCipher> PageCipher::fromSettings(std::string_view key,
                                                   std::string_view stateHex) {
  if (key.empty() || stateHex.size() != 512) {
    return std::nullopt;
  }
  PageCipher cipher;
  cipher.key = std::string(key);
  // 256 values from 0-255 without a repeat must include each one, so refusing duplicates is enough
  // to prove a permutation.
  std::array<bool, 256> seen{};
  for (std::size_t i = 0; i < 256; ++i) {
    const int high = base::hexDigitValue(stateHex[2 * i]);
    const int low = base::hexDigitValue(stateHex[2 * i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    const auto value = static_cast<unsigned char>(high * 16 + low);
    if (seen[value]) {
      return std::nullopt;
    }
    seen[value] = true;
    cipher.initialState[i] = value;
  }
  return cipher;
}

std::size_t decode_by_userkey(const unsigned char* data, std::size_t n, unsigned char* out,
                              const PageCipher& cipher) {
  const std::size_t trailer = kProtectedTrailer.size();
  // The length test has to come first: with fewer than 17 bytes the comparison would start before
  // the buffer. An empty key would make the key schedule divide by zero.
  if (n < trailer || cipher.key.empty() ||
      std::memcmp(data + n - trailer, kProtectedTrailer.data(), trailer) != 0) {
    return n;
  }
  applyKeyStream(data, n - trailer, out, cipher);
  return n - trailer;
}

std::string protectedForm(std::string_view text, const PageCipher& cipher) {
  std::string out(text.size(), '\0');
  applyKeyStream(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                 reinterpret_cast<unsigned char*>(out.data()), cipher);
  out += kProtectedTrailer;
  return out;
}

}  // namespace corvane
