/*
 * Checks the two colour parsers, which differ in form and fallback. The first returns four bytes
 * and gives opaque white for empty or absent text. The second returns fractions of 1 and gives
 * opaque black for whatever is not six hex digits, so "#0f8" is a colour to the first and black to
 * the second.
 */
#include <gtest/gtest.h>

#include "base/BUtility.h"

namespace corvane {
namespace {

using Bytes = std::array<std::uint8_t, 4>;

TEST(BgColorFromNSString, ReadsEveryForm) {
  const std::pair<const char*, Bytes> cases[] = {
      {"", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"#0f8", {0x00, 0xFF, 0x88, 0xFF}},
      {"#FF8000", {0xFF, 0x80, 0x00, 0xFF}},
      {"#a1b2c3", {0xA1, 0xB2, 0xC3, 0xFF}},
      {"rgba(255,0,0,128)", {255, 0, 0, 128}},
      {"rgba(10, 20, 30, 40)", {10, 20, 30, 40}},
      // Components no number reaches stay 0.
      {"rgb(1,2,3)", {1, 2, 3, 0}},
      // Only digits count, so an alpha written 0.5 reads as 5.
      {"rgba(1,2,3,0.5)", {1, 2, 3, 5}},
      // Components are kept to 8 bits: 300 wraps to 44.
      {"rgb(300,0,0)", {44, 0, 0, 0}},
      // Reading stops after the fourth component.
      {"rgba(1,2,3,4)(5,6", {1, 2, 3, 4}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(BUtility::bgColorFromNSString(std::string(text)), expected);
  }
  EXPECT_EQ(BUtility::bgColorFromNSString(std::nullopt), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ColorWithHexString, ReadsSixHexDigits) {
  const RgbaColor green{0, 1, 0, 1};
  // Surrounding white space is dropped, then "0x" in either case, then "#"; the last text carries
  // both prefixes.
  for (const char* text : {"0x00ff00", "0X00FF00", "#00Ff00", "  00ff00\n", "\t0x#00ff00 "}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(BUtility::colorWithHexString(text), green);
  }
  const RgbaColor mixed{0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1};
  EXPECT_EQ(BUtility::colorWithHexString("#336699"), mixed);
}

TEST(ColorWithHexString, AnythingElseIsBlack) {
  const RgbaColor black{0, 0, 0, 1};
  // Length is judged after trimming and prefix removal: "   12345   " has five digits left and
  // "0x0000000" seven, so both are refused.
  for (const char* text : {"", "#0f8", "#fff0", "12345", "   12345   ", "#12345", "#1234567",
                           "#GG0000", "0x0000000", "red"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(BUtility::colorWithHexString(text), black);
  }
}

}  // namespace
}  // namespace corvane
