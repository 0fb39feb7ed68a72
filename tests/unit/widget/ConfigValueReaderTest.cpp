/*
 * Looks up a single named value in a configuration document through SpecConfigParser, the name
 * being matched against both attributes and elements. The first test passes documents as bytes,
 * the second passes file paths, and ReqDataType tells the parser which it got. The value is
 * returned directly and stays readable through queryResult() until the next request replaces it.
 * An empty string stands for "no value".
 */
#include "widget/ConfigValueReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace corvane {
namespace {

// The searched name is the same for every row, so a row holds just the document and the value
// expected from it.
struct LookupCase {
  const char* what;
  const char* document;
  const char* expected;
};

// Attributes and elements compete by position: with version="8" on an earlier element and a
// version element holding 9 after it, the result is "8".
TEST(SpecConfigParserTest, FindsTheFirstOccurrenceInDocumentOrder) {
  // A fault after the hit does not undo it, so the broken document still gives "12". Faults that
  // come before any hit give an empty string.
  const LookupCase cases[] = {
      {"attribute of the root", R"(<widget appId="1" version="2.1"/>)", "2.1"},
      {"attribute of a nested element", R"(<a><b><c version="3"/></b></a>)", "3"},
      {"xml declaration is not an attribute",
       R"(<?xml version="1.0" encoding="utf-8"?><widget version="4.2"/>)", "4.2"},
      {"element text", "<r><version>5.0</version></r>", "5.0"},
      {"element before a later attribute", R"(<r><version>6</version><w version="7"/></r>)", "6"},
      {"attribute before a later element", R"(<r><w version="8"/><version>9</version></r>)", "8"},
      {"only the first of two attributes", R"(<r><a version="x"/><b version="y"/></r>)", "x"},
      {"names match exactly", R"(<r Version="no" versions="no"><VERSION>no</VERSION></r>)", ""},
      {"indentation run is dropped", "<r><version>\n\t</version></r>", ""},
      {"other blank text is kept", "<r><version>\n\t\t</version></r>", "\n\t\t"},
      {"missing", "<r><a/></r>", ""},
      {"found before a later fault", R"(<r><w version="12"/><broken)", "12"},
      {"not xml", "version=13", ""},
      {"entity declarations are refused",
       R"(<!DOCTYPE r [<!ENTITY v "14">]><r><version>&v;</version></r>)", ""},
  };
  for (const LookupCase& c : cases) {
    SpecConfigParser parser;
    EXPECT_EQ(parser.initwithReqData(c.document, "version", SpecConfigParser::ReqDataType::Bytes),
              c.expected)
        << c.what;
    EXPECT_EQ(parser.queryResult(), c.expected) << c.what;
  }
}

// The same parser is used throughout, so a value left over from an earlier request would show up
// in the later ones.
TEST(SpecConfigParserTest, ReadsFilesAndForgetsEarlierResults) {
  testing::TempDir dir;
  const auto config = dir / "config.xml";
  std::ofstream(config) << R"(<widget appId="7" version="1.2.3"><name>n</name></widget>)";

  SpecConfigParser parser;
  EXPECT_EQ(
      parser.initwithReqData(config.string(), "version", SpecConfigParser::ReqDataType::FilePath),
      "1.2.3");
  EXPECT_EQ(
      parser.initwithReqData(config.string(), "name", SpecConfigParser::ReqDataType::FilePath),
      "n");
  // A missing file, or a folder, has no value; the earlier one must not leak.
  EXPECT_EQ(parser.initwithReqData((dir / "absent.xml").string(), "version",
                                   SpecConfigParser::ReqDataType::FilePath),
            "");
  EXPECT_EQ(parser.initwithReqData(dir.path().string(), "version",
                                   SpecConfigParser::ReqDataType::FilePath),
            "");
  // The stored result must be cleared by a failed request too, not just the returned one.
  EXPECT_EQ(parser.queryResult(), "");
}

}  // namespace
}  // namespace corvane
