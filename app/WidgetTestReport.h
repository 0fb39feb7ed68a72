#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One check a test page reported with zodTest.ok(name, condition, detail).
struct TestAssertion {
  std::string name;
  bool passed = false;
  std::string detail;
};

// What one test page of a widget came to. `pageFailure` says why the page
// as a whole failed (it could not be loaded, threw, or never called
// zodTest.done()); such a page fails even when every check passed.
struct TestPageResult {
  std::string page;  // relative to the widget folder, "tests/todo.html"
  std::vector<TestAssertion> assertions;
  std::vector<std::string> pageFailures;
  double seconds = 0;

  bool passed() const;
};

// The TAP lines of one page, its checks numbered from `firstNumber`; a page
// failure is a failing line of its own. Returns the text and advances
// `firstNumber` past the lines written.
std::string tapLinesOfPage(const TestPageResult& result, int& firstNumber);

// The closing TAP plan and summary after `count` numbered lines.
std::string tapPlan(const std::vector<TestPageResult>& results, int count);

// The results as JUnit XML: one test suite per page, one test case per
// check, and a failing case named after the page's own failures.
std::string junitXml(const std::string& widgetName, const std::vector<TestPageResult>& results);

// A message from the page's test helper, carried on a console line.
struct ZodTestMessage {
  enum class Kind { Check, Done };
  Kind kind = Kind::Check;
  TestAssertion check;
};

// The helper's message on a console line, or absent for any other line.
std::optional<ZodTestMessage> zodTestMessageOf(const std::string& consoleText);

// The script that defines zodTest in a page under test, evaluated with the
// engine's page script, so that zodTest, like every zod object, exists from
// window.zodOnload on.
const char* zodTestHelperScript();

}  // namespace corvane
