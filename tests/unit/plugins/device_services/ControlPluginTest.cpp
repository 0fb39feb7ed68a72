/*
 * Tests the date and time pickers, the console plugin and the log sender. The picker tests freeze
 * the plugin's clock, open a sheet through the harness and end it with done() or cancel(),
 * checking the value it opened on and the callback text. The console test reads the lines the
 * harness kept for the system log. The log tests use real UDP sockets, so they need a free local
 * port and a running GLib loop before anything arrives.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/gio/GioSockets.h"
#include "plugins/control/EUExConsole.h"
#include "plugins/control/EUExControl.h"
#include "plugins/control/EUExLog.h"
#include "support/GlibLoop.h"
#include "support/PluginHarness.h"
#include "support/ScriptStringDecoder.h"

namespace corvane {
namespace {

using testing::PluginHarness;
using Strings = std::vector<std::string>;
using platform::DateTimeValue;
using platform::PickerMode;

// Bad arguments are reported through zodCorvane.cbError and not through a zodControl callback. The
// date and time errors differ in their code alone.
const std::string kDateError =
    "if(zodCorvane.cbError!=null){zodCorvane.cbError(0,1050101,'参数错误');}";
const std::string kTimeError =
    "if(zodCorvane.cbError!=null){zodCorvane.cbError(0,1050201,'参数错误');}";

bool sameValue(const DateTimeValue& a, const DateTimeValue& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

class ControlPluginTest : public ::testing::Test {
 protected:
  ControlPluginTest() {
    harness.registerPlugin<EUExControl>("EUExControl");
    // 2026-03-05 14:07:09 local time.
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 is 2026 and 2 is March.
    local.tm_year = 126;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    // A negative value lets mktime work out daylight saving itself, so the hour stays 14 in the
    // machine's own time zone.
    local.tm_isdst = -1;
    const std::time_t fixed = std::mktime(&local);
    // clock() hands out a reference to a callable that outlives this constructor, so the time is
    // captured by value. A reference to the local variable would dangle.
    EUExControl::clock() = [fixed] { return fixed; };
  }
  ~ControlPluginTest() override {
    // Puts the real time back, because the clock is shared by whatever runs later in the same
    // process.
    EUExControl::clock() = [] { return std::time(nullptr); };
  }
  auto& picker() { return harness.platform.datePickerBox; }

  PluginHarness harness;
  // The same moment as the frozen clock: what a picker opens on when it falls back to the present.
  const DateTimeValue now{2026, 3, 5, 14, 7, 9};
};

TEST_F(ControlPluginTest, BadDatesAndTimesAreRefusedWithoutASheet) {
  // Each row breaks one bound: month 13 or 0, also written "00", a five-digit year, day 32, hours
  // 24 and 25, minute 60.
  struct Case {
    const char* method;
    Strings args;
    std::string error;
  } cases[] = {
      {"openDatePicker", {"2012", "13", "1"}, kDateError},
      {"openDatePicker", {"10000", "1", "1"}, kDateError},
      {"openDatePicker", {"2012", "1", "32"}, kDateError},
      {"openDatePicker", {"2012", "0", "1"}, kDateError},
      {"openDatePicker", {"2012", "00", "1"}, kDateError},
      {"openTimePicker", {"25", "0"}, kTimeError},
      {"openTimePicker", {"24", "0"}, kTimeError},
      {"openTimePicker", {"12", "60"}, kTimeError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(harness.call("zodControl", c.method, c.args), Strings{c.error})
        << c.method << " " << c.args[0] << " " << c.args[1];
    // The count runs on through the table, so one sheet opened by mistake would fail the later
    // rows as well.
    EXPECT_EQ(picker().shows, 0);
  }
}

TEST_F(ControlPluginTest, PickersOpenOnTheGivenValueOrNow) {
  // A given date opens at midnight; a given time takes its day from the clock and has zero
  // seconds. 2012 is a leap year and keeps 29 February. In 2011 each number is within its range
  // but the day does not exist, so the picker opens on the present instead of reporting an error.
  struct Case {
    const char* method;
    Strings args;
    PickerMode mode;
    DateTimeValue initial;
  } cases[] = {
      {"openDatePicker", {"2012", "2", "29"}, PickerMode::Date, {2012, 2, 29, 0, 0, 0}},
      {"openDatePicker", {"2012", "12", "31"}, PickerMode::Date, {2012, 12, 31, 0, 0, 0}},
      {"openDatePicker", {"", "", ""}, PickerMode::Date, now},
      {"openDatePicker", {"2011", "2", "29"}, PickerMode::Date, now},  // no such day
      {"openDatePicker", {}, PickerMode::Date, now},
      {"openTimePicker", {"23", "59"}, PickerMode::Time, {2026, 3, 5, 23, 59, 0}},
      {"openTimePicker", {"0", "0"}, PickerMode::Time, {2026, 3, 5, 0, 0, 0}},
      {"openTimePicker", {"", ""}, PickerMode::Time, now},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(harness.call("zodControl", c.method, c.args).empty());
    ASSERT_TRUE(picker().current.has_value()) << c.method;
    EXPECT_EQ(picker().current->mode, c.mode);
    EXPECT_TRUE(sameValue(picker().current->initial, c.initial))
        << c.method << " " << (c.args.empty() ? "" : c.args[0]);
    // Needed before the next row, since a picker asked for while one is up is ignored.
    picker().cancel();
  }
}

TEST_F(ControlPluginTest, DoneAnswersTheChosenValueAndCancelNothing) {
  harness.call("zodControl", "openDatePicker", {"", "", ""});
  // A second picker while one is up is ignored.
  harness.call("zodControl", "openTimePicker", {"1", "2"});
  EXPECT_EQ(picker().shows, 1);
  // The date picker answers all six fields, the time of day included.
  picker().done(now);
  EXPECT_EQ(
      harness.takeEvaluated(),
      Strings{"if(zodControl.cbOpenDatePicker!=null){zodControl.cbOpenDatePicker(0,1,'{"
              "\\\"year\\\":2026,\\\"month\\\":3,\\\"day\\\":5,\\\"hour\\\":14,\\\"minute\\\":"
              "7,\\\"second\\\":9}');}"});

  harness.call("zodControl", "openTimePicker", {"8", "30"});
  // Differs from the 8:30 it opened on, so the answer must come from the sheet and not from the
  // arguments.
  picker().done({2026, 3, 5, 9, 45, 0});
  const Strings lines = harness.takeEvaluated();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with(
      "if(zodControl.cbOpenTimePicker!=null){zodControl.cbOpenTimePicker(0,1,'"));
  EXPECT_NE(lines[0].find("\\\"hour\\\":9,\\\"minute\\\":45"), std::string::npos) << lines[0];

  harness.call("zodControl", "openTimePicker", {"8", "30"});
  picker().cancel();
  EXPECT_TRUE(harness.takeEvaluated().empty());
  // After a cancel the next picker opens again.
  harness.call("zodControl", "openTimePicker", {"8", "30"});
  // One date sheet and three time sheets; the ignored call near the top did not count.
  EXPECT_EQ(picker().shows, 4);
}

TEST_F(ControlPluginTest, ASheetReplacedByAnotherPagesLetsItsPageOpenAgain) {
  // A second plugin object on the same view plays the other page's plugin.
  EUExControl other(harness.view.get());
  harness.call("zodControl", "openDatePicker", {"", "", ""});
  // Ignoring a second picker holds within one plugin object; another object's sheet takes the
  // place of the first.
  other.openTimePicker({"1", "2"});
  ASSERT_EQ(picker().current->mode, PickerMode::Time);
  picker().cancel();
  harness.call("zodControl", "openDatePicker", {"", "", ""});
  // Date, time, date makes three. Had the first object still thought its sheet was up, its second
  // call would have been ignored and the count would be 2.
  EXPECT_EQ(picker().shows, 3) << "the first page's sheet was taken, not still up";
  EXPECT_TRUE(harness.takeEvaluated().empty());
}

TEST_F(ControlPluginTest, ANewPageTakesTheSheetAway) {
  harness.call("zodControl", "openDatePicker", {"", "", ""});
  harness.loadPage(harness.web().currentUrl());
  EXPECT_FALSE(picker().current.has_value());
}

TEST(ConsolePluginTest, LinesGoToTheSystemLog) {
  PluginHarness harness;
  harness.registerPlugin<EUExConsole>("EUExConsole");
  // The "%s" has to come out as it went in: the text is data, never a format string.
  harness.call("zodConsole", "log", {"hello 世界 %s"});
  EXPECT_EQ(harness.platform.systemLogLines.lines, Strings{"console log is hello 世界 %s"});
}

class LogPluginTest : public ::testing::Test {
 protected:
  LogPluginTest() {
    harness.registerPlugin<EUExLog>("EUExLog");
    harness.platform.socketLayer = &sockets;
    // A new widget without a log server address, the state the first part of the test needs.
    harness.view->mwWgt = std::make_shared<WWidget>();
    // openUdp gives no socket when the port is taken, and the test then skips itself.
    listener = sockets.openUdp(
        EUExLog::kLogPort, platform::BindFailure::Fail,
        [this](const platform::Datagram& datagram) { received.emplace_back(datagram.bytes); });
  }

  // Declared before the harness, whose platform keeps a pointer to it, so that it is destroyed
  // after the harness.
  platform::gio::GioSockets sockets;
  PluginHarness harness;
  std::unique_ptr<platform::UdpSocket> listener;
  Strings received;
};

TEST_F(LogPluginTest, OneDatagramPerLineToTheWidgetsLogServer) {
  if (!listener) {
    GTEST_SKIP() << "port 30050 is taken on this machine";
  }
  harness.call("zodLog", "sendLog", {"not sent"});
  // Nothing can signal that a datagram did not come, so the loop runs for a fixed time in which a
  // wrongly sent one would arrive.
  testing::runGlibFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(received.empty()) << "no log server configured";

  // Set after the plugin has already been used, so the address has to be looked up for each send.
  harness.view->mwWgt->logServerIp = "127.0.0.1";
  harness.call("zodLog", "sendLog", {"第一 line"});
  harness.call("zodLog", "sendLog", {"second"});
  ASSERT_TRUE(testing::runGlibUntil([&] { return received.size() >= 2; }));
  EXPECT_EQ(received, (Strings{"第一 line", "second"}));
}

}  // namespace
}  // namespace corvane
