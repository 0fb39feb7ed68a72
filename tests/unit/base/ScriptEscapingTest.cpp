/*
 * Checks the escaping that lets arbitrary text sit inside a quoted script string, and the decoding
 * of percent sequences. Escaped text is judged mainly by a round trip: decodeScriptString must
 * give back the original bytes, whichever escape was chosen. Both directions refuse bytes that are
 * not valid UTF-8 by returning nullopt.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/BUtility.h"
#include "support/ScriptStringDecoder.h"

namespace corvane {
namespace {

TEST(GetTransferredString, EscapesAQuoteWithABackslash) {
  EXPECT_EQ(BUtility::getTransferredString("a'b"), "a\\'b");
}

TEST(GetTransferredString, HostileTextArrivesUnchanged) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after an embedded NUL, where a plain literal would end. The
  // separators U+2028 and U+2029 share their first two bytes, E2 80, with the dash U+2014, so the
  // third byte has to decide.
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
      "\xE2\x80\xA8",
      "euro \xE2\x82\xAC, dash \xE2\x80\x94 and \xE2\x80\xA9",
      "中文 ü 😀",
      "</script><script>x()</script>",
      "\\x41\\u0041",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    auto escaped = BUtility::getTransferredString(text);
    ASSERT_TRUE(escaped.has_value());
    EXPECT_EQ(testing::decodeScriptString(*escaped), text);
  }
}

TEST(GetTransferredString, RefusesEmptyAndNonUtf8Input) {
  // After the empty text come a byte UTF-8 never uses, an overlong slash, an encoded surrogate and
  // a three-byte character cut after two.
  for (const char* bytes : {"", "\xFF", "a\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8"}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(BUtility::getTransferredString(bytes), std::nullopt);
  }
}

TEST(AppendTransferredString, AppendsOrLeavesTheTextAsItWas) {
  std::string line = "f('";
  EXPECT_TRUE(BUtility::appendTransferredString(line, "it's"));
  // Empty text succeeds here and adds nothing, although getTransferredString refuses it.
  EXPECT_TRUE(BUtility::appendTransferredString(line, ""));
  EXPECT_FALSE(BUtility::appendTransferredString(line, "bad \xFF"));
  EXPECT_EQ(line, "f('it\\'s");
}

TEST(UnescapePercent, DecodesUtf8AndKeepsStrayPercents) {
  // In "%%41" the first percent has no two hex digits after it and stays, then "%41" becomes A,
  // giving "%A". A plus sign is not turned into a space.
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
  // Validity is checked on the decoded result, so a raw FF byte is refused just like "%FF".
  for (const char* text : {"%FF", "%C3", "a%C0%AFb", "%ED%A0%80", "\xFF"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(BUtility::unescapePercent(text), std::nullopt);
  }
}

}  // namespace
}  // namespace corvane
