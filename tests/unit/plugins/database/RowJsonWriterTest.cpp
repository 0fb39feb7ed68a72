/*
 * Tests the writer that turns database rows into a JSON array, in two forms: plain JSON, and JSON
 * already escaped for use inside a script string. The plain form is parsed again and compared with
 * the input. The script form must equal the plain form passed through BUtility's escaping and must
 * decode back to it, so the two checks together cover what a page receives. A row is written
 * between beginRow and endRow by column index, columns may be skipped, and finish gives the text.
 */
#include "plugins/database/RowJsonWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "base/BUtility.h"
#include "support/ScriptStringDecoder.h"

namespace corvane {
namespace {

using nlohmann::json;
using namespace std::string_literals;

// Text that is valid UTF-8 and hostile to JSON, to script strings or to both.
const std::vector<std::string> kHostileTexts = {
    "",
    "plain",
    "it's",
    "say \"hi\"",
    "back\\slash \\n not a newline",
    "a&b",
    "line\nfeed\r\ncarriage\ttab\bback\fform",
    "\x01\x1f control",
    "del\x7F",
    "nul\0inside"s,
    "sep\u2028par\u2029end",
    "中文 ünïcödé 😀",
    "</script><!--",
};

// Writes a single row with texts[i] in column i, so there must be no more texts than columns. The
// writer gets views of the column names, and the caller's strings stay alive until finish returns.
std::string writeOneRow(JsonQuoting quoting, const std::vector<std::string>& columns,
                        const std::vector<std::string>& texts) {
  std::vector<std::string_view> names(columns.begin(), columns.end());
  RowJsonWriter writer(quoting, names);
  writer.beginRow();
  for (size_t i = 0; i < texts.size(); ++i) {
    writer.text(i, texts[i]);
  }
  writer.endRow();
  return writer.finish();
}

TEST(RowJsonWriterTest, PlainTextIsJsonThatReadsBackExactly) {
  for (const std::string& text : kHostileTexts) {
    SCOPED_TRACE(text);
    // The hostile text serves as a key as well as a value, since both need escaping. No entry of
    // the list is "x", so the two keys stay distinct and the size of 2 holds.
    const std::string out = writeOneRow(JsonQuoting::Plain, {text, "x"}, {text, text});
    json parsed = json::parse(out);
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].size(), 2u);
    EXPECT_EQ(parsed[0].at(text), text);
    EXPECT_EQ(parsed[0].at("x"), text);
  }
}

TEST(RowJsonWriterTest, ScriptQuotingEqualsTransferredPlainTextAndReachesPageIntact) {
  for (const std::string& text : kHostileTexts) {
    SCOPED_TRACE(text);
    // Puts both kinds of quote around the text in the key: the double quote matters to JSON, the
    // single one to the script string.
    const std::vector<std::string> columns = {"col \"" + text + "'", "n"};
    const std::string plain = writeOneRow(JsonQuoting::Plain, columns, {text, text});
    const std::string script = writeOneRow(JsonQuoting::ScriptString, columns, {text, text});
    // Escaping while writing must give byte for byte what escaping the finished JSON gives. The
    // fallback text makes a failed conversion show up as a mismatch.
    EXPECT_EQ(script, BUtility::getTransferredString(plain).value_or("(none)"));
    const auto received = testing::decodeScriptString(script);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, plain);
  }
}

TEST(RowJsonWriterTest, BadUtf8BytesBecomeReplacementCharacters) {
  const std::string replacement = "\uFFFD";
  // Every bad byte becomes one U+FFFD, not every bad sequence: the cut E4 BD gives two, the
  // encoded surrogate ED A0 80 three, and F4 90 80 80, beyond the last code point, four. The first
  // literal is split because \xFF followed directly by b would be read as one longer hex escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\xFF"
       "b",
       "a" + replacement + "b"},
      {"cut \xE4\xBD", "cut " + replacement + replacement},
      {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
      {"overlong \xC0\xAF", "overlong " + replacement + replacement},
      {"lone \x80 continuation", "lone " + replacement + " continuation"},
      {"beyond \xF4\x90\x80\x80",
       "beyond " + replacement + replacement + replacement + replacement},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(expected);
    const std::string plain = writeOneRow(JsonQuoting::Plain, {"t"}, {input});
    EXPECT_EQ(json::parse(plain)[0]["t"], expected);
    const std::string script = writeOneRow(JsonQuoting::ScriptString, {"t"}, {input});
    EXPECT_EQ(script, BUtility::getTransferredString(plain).value_or("(none)"));
  }
}

TEST(RowJsonWriterTest, NumbersKeepTheirFullValue) {
  // The two limits cannot both pass through a double unchanged, so they fail if integers are ever
  // written as reals.
  const std::vector<std::int64_t> integers = {0,
                                              -1,
                                              7,
                                              2147483648LL,
                                              1700000000000LL,
                                              std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max()};
  // These need up to 17 significant digits or an extreme exponent to read back as the same double;
  // -4.9e-324 is the smallest one in size.
  const std::vector<double> reals = {0.1,   -2.5,      1234567.89, 3.141592653589793,
                                     1e300, -4.9e-324, 0.0};
  std::vector<std::string> names;
  for (size_t i = 0; i < integers.size() + reals.size(); ++i) {
    names.push_back("c" + std::to_string(i));
  }
  // The views point into names, so they are taken only after the list is complete; growing it
  // later could move the strings.
  std::vector<std::string_view> views(names.begin(), names.end());
  RowJsonWriter writer(JsonQuoting::Plain, views);
  writer.beginRow();
  for (size_t i = 0; i < integers.size(); ++i) {
    writer.integer(i, integers[i]);
  }
  for (size_t i = 0; i < reals.size(); ++i) {
    // The reals follow the seven integers, so the first goes to column 7, named c7.
    writer.real(integers.size() + i, reals[i]);
  }
  writer.endRow();
  const json row = json::parse(writer.finish())[0];
  for (size_t i = 0; i < integers.size(); ++i) {
    EXPECT_EQ(row.at(names[i]).get<std::int64_t>(), integers[i]) << names[i];
  }
  for (size_t i = 0; i < reals.size(); ++i) {
    EXPECT_EQ(row.at(names[integers.size() + i]).get<double>(), reals[i]) << reals[i];
  }
}

TEST(RowJsonWriterTest, InfinitiesOverflowToInfinityAndNaNIsLeftOut) {
  RowJsonWriter writer(JsonQuoting::Plain, {"up", "down", "nan"});
  writer.beginRow();
  writer.real(0, std::numeric_limits<double>::infinity());
  writer.real(1, -std::numeric_limits<double>::infinity());
  writer.real(2, std::numeric_limits<double>::quiet_NaN());
  writer.endRow();
  // The infinities are written as numbers too large for a double, which JavaScript reads as
  // infinity. NaN has no such spelling, so its column is skipped like a NULL, without leaving a
  // comma behind.
  EXPECT_EQ(writer.finish(), R"([{"up":1e999,"down":-1e999}])");
}

TEST(RowJsonWriterTest, RowsAndSkippedColumnsKeepTheSeparatorsRight) {
  // A comma belongs before a value only if its row already has one, not if its index is above 0:
  // the first row starts with "b", the second stays empty, and the third leaves a gap between "a"
  // and "c".
  RowJsonWriter writer(JsonQuoting::Plain, {"a", "b", "c"});
  writer.beginRow();
  writer.integer(1, 1);  // "a" left out, as for a NULL
  writer.endRow();
  writer.beginRow();
  writer.endRow();  // every column left out
  writer.beginRow();
  writer.integer(0, 2);
  writer.text(2, "z");
  writer.endRow();
  EXPECT_EQ(writer.finish(), R"([{"b":1},{},{"a":2,"c":"z"}])");
}

TEST(RowJsonWriterTest, NoRowsGiveAnEmptyArray) {
  RowJsonWriter writer(JsonQuoting::ScriptString, {"a"});
  // Calling finish without any row is allowed, and the brackets need no escaping in the script
  // form.
  EXPECT_EQ(writer.finish(), "[]");
}

}  // namespace
}  // namespace corvane
