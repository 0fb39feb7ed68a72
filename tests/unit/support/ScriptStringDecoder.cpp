/*
 * Decodes the literal in one pass, copying plain bytes and turning escapes into the bytes they
 * stand for. It gives up with no value at the first thing that would end or alter the literal, so
 * a partial result is never returned.
 */
#include "support/ScriptStringDecoder.h"

namespace corvane::testing {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Three bytes are enough for the largest value four hex digits can give. 0xE9 becomes C3 A9, and
// 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned code) {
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
    // The two byte triples are U+2028 and U+2029 in UTF-8, which script counts as line
    // terminators.
    if (c == '\'' || c == '\n' || c == '\r' || body.substr(i, 3) == "\xE2\x80\xA8" ||
        body.substr(i, 3) == "\xE2\x80\xA9") {
      return std::nullopt;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the very end would escape the closing quote.
    if (++i == body.size()) {
      return std::nullopt;
    }
    const char e = body[i];
    // Reads the digits after position i and leaves i on the last one, as the loop's own increment
    // steps past it. For \x41 the value is 4 * 16 + 1 = 65, the letter A.
    auto hex = [&](size_t digits) -> std::optional<unsigned> {
      unsigned value = 0;
      for (size_t k = 1; k <= digits; ++k) {
        if (i + k >= body.size() || hexValue(body[i + k]) < 0) {
          return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(hexValue(body[i + k]));
      }
      i += digits;
      return value;
    };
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
      case 'v':
        out += '\v';
        break;
      case '0':
        if (i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '9') {
          return std::nullopt;  // legacy octal
        }
        out += '\0';
        break;
      case 'x': {
        auto value = hex(2);
        if (!value)
          return std::nullopt;
        appendUtf8(out, *value);
        break;
      }
      case 'u': {
        auto value = hex(4);
        if (!value)
          return std::nullopt;
        appendUtf8(out, *value);
        break;
      }
      case '\n':
      case '\r':
        return std::nullopt;  // a line continuation would drop the break
      default:
        if (e >= '1' && e <= '9') {
          return std::nullopt;  // octal escapes change the text
        }
        // Any other escaped character stands for itself.
        out += e;
        break;
    }
  }
  return out;
}

}  // namespace corvane::testing
