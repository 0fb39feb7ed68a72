/*
 * Undoes the escapes of a script string body in one pass from left to right, giving either the
 * whole decoded text or nothing. Hex escapes become a number first and then UTF-8 bytes; unescaped
 * characters are copied as they are.
 */
#include "ScriptStringDecoder.h"

#include <cstdint>

namespace corvane::testing {

namespace {

// Each digit shifts the value four bits left, so "4e" gives 4 * 16 + 14 = 78. The caller passes 2
// or 4 digits, which fit in 32 bits.
std::optional<std::uint32_t> hexValue(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// Three bytes are enough, since four hex digits end at 0xFFFF. 0xE9 becomes the two bytes C3 A9.
void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::optional<std::string> decodeScriptString(std::string_view body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\'' || c == '\n' || c == '\r') {
      return std::nullopt;  // would end the literal or the line
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the escaped character; a backslash at the very end has none.
    if (++i == body.size()) {
      return std::nullopt;
    }
    const char e = body[i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case '\n':
        break;  // line continuation
      case 'x':
      case 'u': {
        const size_t digits = e == 'x' ? 2 : 4;
        // The last digit sits at i + digits and must lie inside the body.
        if (i + digits >= body.size()) {
          return std::nullopt;
        }
        auto code = hexValue(body.substr(i + 1, digits));
        if (!code) {
          return std::nullopt;
        }
        appendUtf8(out, *code);
        // Stops on the last digit, as the loop's own ++i moves past it.
        i += digits;
        break;
      }
      default:
        // \' \" \\ \& and any other character stand for themselves.
        out += e;
        break;
    }
  }
  return out;
}

}  // namespace corvane::testing
