/*
 * Checks UTF-8 strictly in one forward pass, where the lead byte fixes the sequence length and the
 * range allowed for the second byte. Empty text is valid.
 */
#include "base/Utf8.h"

namespace corvane::base {

bool isValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Fast path over ASCII.
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    unsigned char c = s[i];
    size_t length;
    // The narrowed ranges below refuse overlong forms (after E0 and F0), surrogates (after ED) and
    // values above U+10FFFF (after F4).
    unsigned char minSecond = 0x80;
    unsigned char maxSecond = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0)
        minSecond = 0xA0;
      if (c == 0xED)
        maxSecond = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0)
        minSecond = 0x90;
      if (c == 0xF4)
        maxSecond = 0x8F;
    } else {
      return false;
    }
    // This must come before the reads below, which would otherwise run past the end of a truncated
    // sequence.
    if (i + length > n) {
      return false;
    }
    if (s[i + 1] < minSecond || s[i + 1] > maxSecond) {
      return false;
    }
    for (size_t k = 2; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

}  // namespace corvane::base
