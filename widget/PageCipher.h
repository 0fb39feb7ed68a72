#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The stream cipher of protected widget pages: RC4's key schedule and
// stream, started from a fixed table of this build instead of the ascending
// order. Both the key and the table are build settings; pages protected for
// one build open only with the same values.
struct PageCipher {
  // The key as a byte string (letters, digits, punctuation and tabs).
  std::string key;
  // A permutation of 0-255 copied into the state before each use.
  std::array<unsigned char, 256> initialState{};

  // The cipher from its settings: the key text and the table as 512
  // hexadecimal digits. Absent when the key is empty or the table is not a
  // permutation.
  static std::optional<PageCipher> fromSettings(std::string_view key, std::string_view stateHex);
};

// The trailer that marks a protected file.
inline constexpr std::string_view kProtectedTrailer = "QUELMO Safe Guard";

// Decodes `n` bytes of a protected file into `out` (room for n bytes):
// every byte before the trailer, XORed with the key stream. Returns n - 17
// when it decoded, otherwise n, leaving `out` untouched (too short, or no
// trailer).
std::size_t decode_by_userkey(const unsigned char* data, std::size_t n, unsigned char* out,
                              const PageCipher& cipher);

// The protected form of `text`: enciphered, followed by the trailer.
std::string protectedForm(std::string_view text, const PageCipher& cipher);

}  // namespace corvane
