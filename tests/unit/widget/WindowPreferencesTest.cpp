/*
 * Checks how window settings are read from a widget's preference elements. Each test wraps its own
 * preferences in a small widget document, sends it through the config parser and compares the
 * resulting WindowPreferences with expected values, so a change in the parser can fail these tests
 * too. Tests that care about rejected values also pass a list that collects the messages.
 */
#include "widget/WindowPreferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget/AllConfigParser.h"

namespace corvane {
namespace {

// The preferences are placed inside the widget element, after its name and content, so an empty
// string still gives a complete document.
ConfigDict parse(const std::string& preferences) {
  AllConfigParser parser;
  return parser.parseData(R"(<?xml version="1.0" encoding="utf-8"?>
<widget xmlns="http://www.w3.org/ns/widgets" appId="1234" version="1.0.0">
  <name>Sized</name>
  <content src="index.html"/>
)" + preferences + "\n</widget>\n");
}

TEST(WindowPreferences, AWidgetThatAsksNothingOpensAtFourHundredBySevenHundred) {
  std::vector<std::string> problems;
  const WindowPreferences read = windowPreferences(parse(""), &problems);
  EXPECT_EQ(read, WindowPreferences{});
  EXPECT_EQ(read.width, 400);
  EXPECT_EQ(read.height, 700);
  EXPECT_TRUE(read.resizable);
  EXPECT_FALSE(read.fullscreen);
  EXPECT_TRUE(problems.empty());
}

// The blanks in " 480 " must be dropped before the number is read, and a preference with another
// name must change nothing.
TEST(WindowPreferences, EachPreferenceIsReadFromItsElement) {
  const WindowPreferences read = windowPreferences(parse(R"(
  <preference name="width" value="320"/>
  <preference name="height" value=" 480 "/>
  <preference name="min-width" value="200"/>
  <preference name="min-height" value="300"/>
  <preference name="resizable" value="false"/>
  <preference name="fullscreen" value="true"/>
  <preference name="unrelated" value="ignored"/>)"));
  EXPECT_EQ(read, (WindowPreferences{.width = 320,
                                     .height = 480,
                                     .minWidth = 200,
                                     .minHeight = 300,
                                     .resizable = false,
                                     .fullscreen = true}));
}

// Height is refused at 99 and at 16385. 4294967696 is 2^32 + 400, so a reader that cut it to 32
// bits would see an acceptable 400.
TEST(WindowPreferences, ValuesThatAreNotSizesOrSwitchesKeepTheDefaultAndAreReported) {
  struct Case {
    const char* name;
    const char* value;
  };
  const std::vector<Case> cases = {
      {"width", "wide"}, {"width", "320px"},   {"width", "-320"},     {"width", "0"},
      {"height", "99"},  {"height", "16385"},  {"height", "1e3"},     {"height", "4294967696"},
      {"min-width", ""}, {"resizable", "yes"}, {"resizable", "TRUE"}, {"fullscreen", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    std::vector<std::string> problems;
    const WindowPreferences read = windowPreferences(
        parse(std::string("<preference name=\"") + c.name + "\" value=\"" + c.value + "\"/>"),
        &problems);
    EXPECT_EQ(read, WindowPreferences{});
    // This has to stop the test on failure, because the next line reads the first message.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.name), std::string::npos) << problems[0];
  }
}

// No height is given here, so it is the default 700 that the minimum of 900 raises.
TEST(WindowPreferences, AMinimumAboveTheSizeRaisesTheSize) {
  const WindowPreferences read = windowPreferences(parse(R"(
  <preference name="width" value="300"/>
  <preference name="min-width" value="500"/>
  <preference name="min-height" value="900"/>)"));
  EXPECT_EQ(read.width, 500);
  EXPECT_EQ(read.height, 900);
}

TEST(WindowPreferences, TheLastOfTwoPreferencesWithOneNameWins) {
  const WindowPreferences read = windowPreferences(parse(R"(
  <preference name="width" value="300"/>
  <preference name="width" value="640"/>
  <preference name="height"/>)"));
  EXPECT_EQ(read.width, 640);
  EXPECT_EQ(read.height, 700) << "a preference without a value says nothing";
}

}  // namespace
}  // namespace corvane
