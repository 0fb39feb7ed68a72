// A widget's test pages run one after another; each ends with
// zodTest.done(), a load failure or its time limit, and the report says
// which checks passed in TAP and JUnit.
#include <gtest/gtest.h>

#include <fstream>

#include "app/WidgetTestRun.h"
#include "platform/test/TestMainLoop.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

using corvane::testing::TempDir;
using platform::ConsoleLevel;
using platform::ConsoleMessage;

// Drives a run without a browser: the hooks only record what the run asks for, and the tests play
// the page by sending console lines and turning the loop themselves.
class WidgetTestRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder / "tests");
    // b.html is created before a.html, so name order differs from creation order, and notes.txt
    // must not be taken for a page.
    for (const char* page : {"b.html", "a.html", "notes.txt"}) {
      std::ofstream(folder / "tests" / page) << "<html></html>";
    }
  }

  // The pages are listed here, at the moment of the call, so a test that changes the folder has to
  // do it first.
  void startRun(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    run = std::make_unique<WidgetTestRun>(
        loop, folder.path(), widgetTestPages(folder.path()), limit,
        WidgetTestRun::Hooks{
            .loadPage = [this](const std::string& url) { loaded.push_back(url); },
            .print = [this](const std::string& text) { printed += text; },
            .finished = [this](int status) { exitStatus = status; },
        });
    run->start();
  }

  // A line the page's helper or the page writes.
  bool say(const std::string& text, ConsoleLevel level = ConsoleLevel::Log) {
    // The result says whether the run took the line as one of its own messages; for ordinary page
    // output it is false.
    return run->consoleMessage(ConsoleMessage{level, text});
  }

  TempDir folder;
  platform::test::TestMainLoop loop;
  // Declared after the folder and the loop, so it is destroyed before the loop it was given.
  std::unique_ptr<WidgetTestRun> run;
  std::vector<std::string> loaded;
  std::string printed;
  // Empty until the finished hook is called, which keeps a run that never ended apart from one
  // that ended with status 0.
  std::optional<int> exitStatus;
};

TEST_F(WidgetTestRunTest, PagesRunInNameOrderAndAllPassingChecksPass) {
  startRun();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], "file://" + (folder / "tests/a.html").string());
  EXPECT_TRUE(say(R"(zodTest:{"kind":"ok","name":"adds","pass":true,"detail":""})"));
  EXPECT_FALSE(say("an ordinary line"));
  EXPECT_TRUE(say(R"(zodTest:{"kind":"done"})"));
  // The next page loads on a later turn, not inside the page's own event.
  EXPECT_EQ(loaded.size(), 1u);
  loop.runPending();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[1], "file://" + (folder / "tests/b.html").string());
  say(R"(zodTest:{"kind":"ok","name":"b # one","pass":true})");
  say(R"(zodTest:{"kind":"done"})");
  loop.runPending();
  EXPECT_EQ(exitStatus, 0);
  // Checks are numbered across pages, not from 1 on each, and the plan "1..2" comes last, when the
  // total is known. The "#" in a check's name gets a backslash because in TAP a bare one would
  // start a directive.
  EXPECT_EQ(printed,
            "TAP version 13\n# tests/a.html\nok 1 - tests/a.html: adds\n"
            "# tests/b.html\nok 2 - tests/b.html: b \\# one\n1..2\n# 2 passed, 0 failed\n");
}

TEST_F(WidgetTestRunTest, FailuresTimeOutsThrowsAndSilentPagesFailTheRun) {
  startRun(std::chrono::seconds(5));
  say(R"(zodTest:{"kind":"ok","name":"one","pass":false,"detail":"got \"2\""})");
  say("Uncaught TypeError: x is undefined (file:///w/tests/a.html:3:1)", ConsoleLevel::Error);
  // A page's own console.error is not a failure; what it did not catch is.
  say("expected trouble", ConsoleLevel::Error);
  // Moving time on by exactly the limit ends a.html, which never said it was done. The pending
  // work run next loads b.html.
  loop.advance(std::chrono::seconds(5));
  loop.runPending();
  ASSERT_EQ(loaded.size(), 2u);
  say(R"(zodTest:{"kind":"done"})");  // done without a single check
  loop.runPending();
  EXPECT_EQ(exitStatus, 1);
  // Four failures: the check that did not pass, the uncaught error, the time-out, and a page that
  // finished with no checks. "expected trouble" is missing although it came at error level, since
  // only the "Uncaught" line counts.
  EXPECT_EQ(printed,
            "TAP version 13\n# tests/a.html\nnot ok 1 - tests/a.html: one\n"
            "  ---\n  message: \"got \\\"2\\\"\"\n  ...\n"
            "not ok 2 - tests/a.html: Uncaught TypeError: x is undefined "
            "(file:///w/tests/a.html:3:1)\n"
            "not ok 3 - tests/a.html: timed out: zodTest.done() was not called within 5 s\n"
            "# tests/b.html\n"
            "not ok 4 - tests/b.html: reported no checks (call zodTest.ok before zodTest.done)\n"
            "1..4\n# 0 passed, 4 failed\n");

  const std::string junit = junitXml("w<1>", run->results());
  // JUnit counts 3 where TAP counts 4, because the uncaught error and the time-out of a.html share
  // one failure message, joined by "; ".
  EXPECT_NE(junit.find(R"(<testsuites name="w&lt;1&gt;" tests="3" failures="3")"),
            std::string::npos)
      << junit;
  EXPECT_NE(junit.find(R"(<failure message="got &quot;2&quot;"/>)"), std::string::npos) << junit;
  EXPECT_NE(junit.find("Uncaught TypeError: x is undefined (file:///w/tests/a.html:3:1); timed "
                       "out: zodTest.done() was not called within 5 s"),
            std::string::npos)
      << junit;
}

TEST_F(WidgetTestRunTest, APageThatCannotLoadEndsAtOnceAndLateLinesAreIgnored) {
  startRun();
  // The failure goes to the page that is running. The address given here is not the one that was
  // loaded, yet the report names tests/a.html.
  run->pageLoadFailed("file:///w/tests/a.html", "Error opening file");
  // a.html has ended and b.html loads only when the loop turns, so this line belongs to no page.
  // If it were counted, "fine" would be number 3 instead of 2 in the output below.
  say(R"(zodTest:{"kind":"ok","name":"late","pass":false})");  // between two pages
  loop.runPending();
  say(R"(zodTest:{"kind":"ok","name":"fine","pass":true})");
  say(R"(zodTest:{"kind":"done"})");
  loop.runPending();
  EXPECT_EQ(exitStatus, 1);
  EXPECT_NE(printed.find("not ok 1 - tests/a.html: could not be loaded: file:///w/tests/a.html "
                         "(Error opening file)\n# tests/b.html\nok 2 - tests/b.html: fine\n"),
            std::string::npos)
      << printed;
  // Pages that ended early must have given up their time limit, or it could still fire after the
  // run is over.
  EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(WidgetTestRunTest, AFolderWithoutTestPagesFails) {
  std::filesystem::remove_all(folder / "tests");
  startRun();
  EXPECT_TRUE(loaded.empty());
  // The run ends inside start, without a turn of the loop. It fails although no check failed, so a
  // missing or misplaced tests folder cannot pass for success.
  EXPECT_EQ(exitStatus, 1);
  EXPECT_EQ(printed, "TAP version 13\n1..0\n# 0 passed, 0 failed\n");
}

// A message needs the prefix at the very start of the line, then a JSON object whose kind is
// known. Each of the first four lines breaks one of these rules.
TEST(ZodTestMessages, OnlyTheHelpersWellFormedLinesAreMessages) {
  EXPECT_FALSE(zodTestMessageOf("zodTest: hello"));
  EXPECT_FALSE(zodTestMessageOf(R"(zodTest:{"kind":"other"})"));
  EXPECT_FALSE(zodTestMessageOf(R"(log zodTest:{"kind":"done"})"));
  EXPECT_FALSE(zodTestMessageOf(R"(zodTest:["done"])"));
  const auto check = zodTestMessageOf(R"(zodTest:{"kind":"ok","name":"n","pass":true})");
  ASSERT_TRUE(check);
  EXPECT_EQ(check->kind, ZodTestMessage::Kind::Check);
  EXPECT_EQ(check->check.name, "n");
  EXPECT_TRUE(check->check.passed);
}

}  // namespace
}  // namespace corvane
