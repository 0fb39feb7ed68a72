/*
 * Turns a test page's console lines into results, and results into TAP text and JUnit XML. The
 * script from zodTestHelperScript logs prefixed JSON, zodTestMessageOf reads it back, and the
 * checks gathered in a TestPageResult go to the two writers. For TAP, tapLinesOfPage runs page by
 * page with one shared line counter, and tapPlan closes the output from the same results. junitXml
 * takes the complete list at once.
 */
#include "app/WidgetTestReport.h"

#include "base/MarkupText.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace corvane {

namespace {

// Must match the text the helper script puts before its JSON; otherwise the helper's lines pass
// for ordinary console output.
constexpr std::string_view kMessagePrefix = "zodTest:";

// TAP descriptions are one line; a "#" would start a directive.
std::string tapText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      out += ' ';
    } else if (c == '#') {
      out += "\\#";
    } else {
      out += c;
    }
  }
  return out;
}

// Fixed at three decimals, so 1.5 becomes "1.500".
std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// Failed checks and the page's own failures, which TAP gives a line each
// and JUnit one test case for all.
enum class PageFailures { OneEach, OneForAll };

// With one failed check and two page failures, OneEach gives 3 and OneForAll gives 2. The default
// suits passed() and JUnit; the TAP summary has to ask for OneEach.
int failureCount(const TestPageResult& result, PageFailures counted = PageFailures::OneForAll) {
  int failures = counted == PageFailures::OneEach ? static_cast<int>(result.pageFailures.size())
                 : result.pageFailures.empty()    ? 0
                                                  : 1;
  for (const auto& check : result.assertions) {
    failures += check.passed ? 0 : 1;
  }
  return failures;
}

}  // namespace

bool TestPageResult::passed() const {
  return failureCount(*this) == 0;
}

std::string tapLinesOfPage(const TestPageResult& result, int& firstNumber) {
  std::string text = "# " + tapText(result.page) + "\n";
  for (const auto& check : result.assertions) {
    text += std::string(check.passed ? "ok " : "not ok ") + std::to_string(firstNumber++) + " - " +
            tapText(result.page + ": " + check.name) + "\n";
    if (!check.passed && !check.detail.empty()) {
      // The detail is dumped as a JSON string, so its quotes and line breaks are escaped and it
      // stays on one line of the YAML block.
      text += "  ---\n  message: " + nlohmann::json(check.detail).dump() + "\n  ...\n";
    }
  }
  for (const auto& failure : result.pageFailures) {
    text += "not ok " + std::to_string(firstNumber++) + " - " +
            tapText(result.page + ": " + failure) + "\n";
  }
  return text;
}

// count has to be the number of lines tapLinesOfPage numbered for these same results, since the
// passes are found by subtraction: 5 lines with 2 failures give "1..5" and "3 passed, 2 failed".
std::string tapPlan(const std::vector<TestPageResult>& results, int count) {
  int failed = 0;
  for (const auto& result : results) {
    failed += failureCount(result, PageFailures::OneEach);
  }
  return "1.." + std::to_string(count) + "\n# " + std::to_string(count - failed) + " passed, " +
         std::to_string(failed) + " failed\n";
}

std::string junitXml(const std::string& widgetName, const std::vector<TestPageResult>& results) {
  int tests = 0;
  int failures = 0;
  double seconds = 0;
  // The suites are built first because the root element, written at the end, carries totals known
  // after the loop.
  std::string suites;
  for (const auto& result : results) {
    // Three checks and two page failures make 4 tests here, since the page failures share the
    // extra test case written below.
    const int pageTests =
        static_cast<int>(result.assertions.size()) + (result.pageFailures.empty() ? 0 : 1);
    const int pageFailures = failureCount(result);
    tests += pageTests;
    failures += pageFailures;
    seconds += result.seconds;
    suites += "  <testsuite name=\"" + markupText(result.page) + "\" tests=\"" +
              std::to_string(pageTests) + "\" failures=\"" + std::to_string(pageFailures) +
              "\" errors=\"0\" time=\"" + secondsText(result.seconds) + "\">\n";
    for (const auto& check : result.assertions) {
      suites += "    <testcase classname=\"" + markupText(result.page) + "\" name=\"" +
                markupText(check.name) + "\"";
      if (check.passed) {
        suites += "/>\n";
      } else {
        suites += ">\n      <failure message=\"" +
                  markupText(check.detail.empty() ? "the check failed" : check.detail) +
                  "\"/>\n    </testcase>\n";
      }
    }
    if (!result.pageFailures.empty()) {
      std::string why;
      for (const auto& failure : result.pageFailures) {
        why += (why.empty() ? "" : "; ") + failure;
      }
      suites += "    <testcase classname=\"" + markupText(result.page) +
                "\" name=\"the page ran to zodTest.done()\">\n      <failure message=\"" +
                markupText(why) + "\"/>\n    </testcase>\n";
    }
    suites += "  </testsuite>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" +
         markupText(widgetName) + "\" tests=\"" + std::to_string(tests) + "\" failures=\"" +
         std::to_string(failures) + "\" errors=\"0\" time=\"" + secondsText(seconds) + "\">\n" +
         suites + "</testsuites>\n";
}

std::optional<ZodTestMessage> zodTestMessageOf(const std::string& consoleText) {
  if (!consoleText.starts_with(kMessagePrefix)) {
    return std::nullopt;
  }
  // Malformed JSON gives a discarded value instead of an exception; it is not an object, so the
  // check below turns it away like a bare number or array.
  const auto json = nlohmann::json::parse(consoleText.substr(kMessagePrefix.size()), nullptr,
                                          /*allow_exceptions=*/false);
  if (!json.is_object()) {
    return std::nullopt;
  }
  ZodTestMessage message;
  const std::string kind = json.value("kind", "");
  if (kind == "done") {
    message.kind = ZodTestMessage::Kind::Done;
    return message;
  }
  if (kind != "ok") {
    return std::nullopt;
  }
  // The kind keeps its default, Check. A message without "pass" counts as a failed check.
  message.check.name = json.value("name", "");
  message.check.passed = json.value("pass", false);
  message.check.detail = json.value("detail", "");
  return message;
}

// Evaluating the script again in the same page changes nothing, as the first line leaves when
// zodTest exists. An omitted detail is sent as empty text, for which tapLinesOfPage writes no
// message block.
const char* zodTestHelperScript() {
  // console.log is taken now, so a page that replaces it later still
  // reports; every value is sent as text.
  return R"JS((function () {
  if (window.zodTest) return;
  var log = console.log.bind(console);
  var send = function (message) { log('zodTest:' + JSON.stringify(message)); };
  window.zodTest = {
    ok: function (name, condition, detail) {
      var passed = !!condition;
      send({kind: 'ok', name: String(name), pass: passed,
            detail: detail === undefined ? '' : String(detail)});
      return passed;
    },
    done: function () { send({kind: 'done'}); }
  };
})();
)JS";
}

}  // namespace corvane
