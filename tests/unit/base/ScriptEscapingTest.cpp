#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/BUtility.h"

namespace corvane {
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

// Reads `body` as the inside of a single-quoted script string literal, the
// way a script engine would. Absent when the literal would end early or
// break: an unescaped quote, a line terminator, a malformed escape.
std::optional<std::string> readSingleQuotedBody(const std::string& body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\'' || c == '\n' || c == '\r' || body.compare(i, 3, "\xE2\x80\xA8") == 0 ||
        body.compare(i, 3, "\xE2\x80\xA9") == 0) {
      return std::nullopt;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == body.size()) {
      return std::nullopt;
    }
    const char e = body[i];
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

TEST(GetTransferredString, EscapesAQuoteWithABackslash) {
  EXPECT_EQ(BUtility::getTransferredString("a'b"), "a\\'b");
}

TEST(GetTransferredString, HostileTextArrivesUnchanged) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "plain",
      "'); alert(document.cookie); ('",
      "\\'",
      "back\\slash\\",
      "line\nbreak\r\nend\r",
      "tab\there",
      "nul\0byte"s,
      "\0"s,
      "\x01\x1f\x7f\b\f\v",
      "\"double\" & ampersand",
      "\xE2\x80\xA8 separators \xE2\x80\xA9",
      "中文 ü 😀",
      "</script><script>x()</script>",
      "\\x41\\u0041",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    auto escaped = BUtility::getTransferredString(text);
    ASSERT_TRUE(escaped.has_value());
    EXPECT_EQ(readSingleQuotedBody(*escaped), text);
  }
}

TEST(GetTransferredString, RefusesEmptyAndNonUtf8Input) {
  for (const char* bytes : {"", "\xFF", "a\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8"}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(BUtility::getTransferredString(bytes), std::nullopt);
  }
}

TEST(UnescapePercent, DecodesUtf8AndKeepsStrayPercents) {
  const std::pair<const char*, const char*> cases[] = {
      {"a%20b", "a b"}, {"%E4%B8%AD%e6%96%87", "中文"},
      {"100%", "100%"}, {"%4", "%4"},
      {"%zz", "%zz"},   {"%%41", "%A"},
      {"a+b", "a+b"},   {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(BUtility::unescapePercent(text), std::optional<std::string>(expected));
  }
}

TEST(UnescapePercent, RefusesResultsThatAreNotUtf8) {
  for (const char* text : {"%FF", "%C3", "a%C0%AFb", "%ED%A0%80", "\xFF"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(BUtility::unescapePercent(text), std::nullopt);
  }
}

}  // namespace
}  // namespace corvane
