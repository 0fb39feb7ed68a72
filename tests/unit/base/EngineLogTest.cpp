/*
 * Checks the log line format with fixed times, then the file that writeLog produces. The second
 * test needs UtilityFolders alive while it writes, because the log goes under the home folder set
 * there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "UtilityFolders.h"
#include "base/AtomicFile.h"
#include "base/BUtility.h"
#include "base/EngineLog.h"

namespace corvane {
namespace {

std::tm at(int hour, int minute, int second) {
  std::tm time{};
  // tm_year counts from 1900 and tm_mon from 0, so these values mean March 2024.
  time.tm_year = 2024 - 1900;
  time.tm_mon = 2;
  time.tm_mday = 5;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

TEST(EngineLog, LineUsesTwelveHourClock) {
  // Hours 0 and 12 both print as 12, and 13 prints as 01; no AM or PM mark tells them apart.
  const std::pair<std::tm, const char*> cases[] = {
      {at(9, 7, 3), "2024-03-05 09:07:03:  started\r\n"},
      {at(13, 7, 3), "2024-03-05 01:07:03:  started\r\n"},
      {at(0, 30, 0), "2024-03-05 12:30:00:  started\r\n"},
      {at(12, 0, 59), "2024-03-05 12:00:59:  started\r\n"},
  };
  for (const auto& [time, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(base::formatLogLine("started", time), expected);
  }
}

TEST(EngineLog, AppendsLinesToTheHomeTmpLog) {
  testing::UtilityFolders folders;
  BUtility::writeLog("first");
  BUtility::writeLog("第二 line\nwith break");
  auto contents = base::readWholeFile(folders.home() / "tmp" / "log.txt");
  ASSERT_TRUE(contents.has_value());
  // regex_match must cover the whole file, so exactly two lines in call order pass. The newline
  // inside the message stays a bare \n; only the line end is \r\n.
  const std::regex expected(
      "\\d{4}-\\d{2}-\\d{2} (0[1-9]|1[0-2]):[0-5]\\d:[0-6]\\d:  first\r\n"
      "\\d{4}-\\d{2}-\\d{2} (0[1-9]|1[0-2]):[0-5]\\d:[0-6]\\d:  第二 line\nwith break\r\n");
  EXPECT_TRUE(std::regex_match(*contents, expected)) << *contents;
}

}  // namespace
}  // namespace corvane
