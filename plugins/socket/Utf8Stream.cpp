#include "plugins/socket/Utf8Stream.h"

#include <cstddef>

namespace corvane::socket {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the sequence a lead byte starts and the range its second
// byte must lie in (which rules out overlong forms, surrogates and values
// above U+10FFFF); length 0 for a byte that cannot start one.
struct Lead {
  size_t length = 0;
  unsigned char minSecond = 0x80;
  unsigned char maxSecond = 0xBF;
};

Lead leadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    return {2};
  }
  if (byte >= 0xE0 && byte <= 0xEF) {
    return {3, static_cast<unsigned char>(byte == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(byte == 0xED ? 0x9F : 0xBF)};
  }
  if (byte >= 0xF0 && byte <= 0xF4) {
    return {4, static_cast<unsigned char>(byte == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(byte == 0xF4 ? 0x8F : 0xBF)};
  }
  return {};
}

// How many bytes from `at` continue the sequence `lead` starts correctly
// (the lead byte counted), stopping at the first wrong one or the end.
size_t validPrefix(std::string_view bytes, size_t at, const Lead& lead) {
  size_t count = 1;
  while (count < lead.length && at + count < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at + count]);
    const bool fits =
        count == 1 ? (byte >= lead.minSecond && byte <= lead.maxSecond) : (byte & 0xC0) == 0x80;
    if (!fits) {
      break;
    }
    ++count;
  }
  return count;
}

}  // namespace

std::string Utf8Stream::take(std::string_view bytes) {
  // Most blocks start on a character boundary: they are read in place,
  // and only a block that completes a split character is copied.
  std::string joined;
  if (!pending_.empty()) {
    joined = std::move(pending_) + std::string(bytes);
    pending_.clear();
  }
  const std::string_view data = joined.empty() ? bytes : std::string_view(joined);
  std::string text;
  text.reserve(data.size());
  size_t at = 0;
  while (at < data.size()) {
    const auto byte = static_cast<unsigned char>(data[at]);
    if (byte < 0x80) {
      text += static_cast<char>(byte);
      ++at;
      continue;
    }
    const Lead lead = leadOf(byte);
    if (lead.length == 0) {
      text += kReplacement;
      ++at;
      continue;
    }
    const size_t valid = validPrefix(data, at, lead);
    if (valid == lead.length) {
      text.append(data.substr(at, valid));
    } else if (at + valid == data.size()) {
      // A correct start cut off by the end of the block: wait for the rest.
      break;
    } else {
      // One replacement for the broken sequence, as decoders do.
      text += kReplacement;
    }
    at += valid;
  }
  pending_.assign(data.substr(at));
  return text;
}

std::string Utf8Stream::finish() {
  std::string text = pending_.empty() ? std::string() : std::string(kReplacement);
  pending_.clear();
  return text;
}

}  // namespace corvane::socket
