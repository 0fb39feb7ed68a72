/*
 * Covers the small device, text and file queries of BUtility. Most of them get their facts as
 * arguments, so tables of inputs and expected answers are enough. The directory, memory and disk
 * queries ask the running system, so they use a temporary folder or check only bounds. Failure is
 * reported differently from one query to the next: INT_MAX, -1 or another negative number.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "base/BUtility.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The queries answer from the facts passed in: the application frame is the
// screen less the status bar, and only the first three characters of the
// system version are read.
TEST(DeviceQueries, AnswersFromTheFactsPassedIn) {
  EXPECT_EQ(BUtility::getScreenWidth(768), 768);
  EXPECT_EQ(BUtility::getScreenHeight(1024, 20), 1004);
  EXPECT_EQ(BUtility::getScreenWAndH(768, 1024), "768*1024");
  EXPECT_EQ(BUtility::platform("iPad3,1"), "iPad3,1");
  EXPECT_EQ(BUtility::getDeviceVer("iPad3,1"), "iPad3,1");
  EXPECT_EQ(BUtility::getDeviceIdentifyNo("id-1"), "id-1");
  EXPECT_TRUE(BUtility::isConnected(true));
  EXPECT_FALSE(BUtility::isConnected(false));
  // "10.3.1" is cut to "10.", which reads as 10.0, so the minor version is lost from version 10
  // on. Text without a leading number gives 0.
  const std::pair<const char*, double> versions[] = {
      {"6.1.3", 6.1}, {"10.3.1", 10.0}, {"7", 7.0}, {"", 0.0}, {"x.1", 0.0}};
  for (const auto& [text, version] : versions) {
    EXPECT_DOUBLE_EQ(BUtility::getSystemVersion(text), version) << text;
  }
}

TEST(DeviceQueries, TabletAndSimulatorDetection) {
  struct Case {
    const char* model;
    int width;
    bool tabletIdiom;
    bool ipad;
    bool simulator;
  };
  // Any one sign is enough for a tablet: the idiom flag, a width of 768, or a model name with iPad
  // in it. The third and fourth rows each have just one of them. The simulator answer depends on
  // the model alone.
  const Case cases[] = {
      {"iPhone5,1", 320, false, false, false},
      {"Linux", 1024, true, true, false},
      {"Linux", 768, false, true, false},
      {"iPad2,5", 320, false, true, false},
      {"iPhone Simulator", 320, false, false, true},
      {"iPad Simulator", 768, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.width));
    EXPECT_EQ(BUtility::isIpad(c.tabletIdiom, c.width, c.model), c.ipad);
    EXPECT_EQ(BUtility::isSimulator(c.model), c.simulator);
  }
}

TEST(DeviceQueries, IsValidateOrientation) {
  for (int n : {-1, 0, 1, 2, 3, 4, 5}) {
    EXPECT_EQ(BUtility::isValidateOrientation(n), n >= 1 && n <= 4) << n;
  }
}

TEST(DeviceQueries, IsPhoneNumber) {
  // Eleven digits are required, and the third one matters after 15 and 18: 150 and 159 pass while
  // 154 fails, 180 and 189 pass while 181 and 184 fail. The row ending in a newline guards against
  // a pattern whose end anchor tolerates one.
  const std::pair<const char*, bool> cases[] = {
      {"13812345678", true},    {"15012345678", true},   {"15912345678", true},
      {"18012345678", true},    {"18912345678", true},   {"15412345678", false},
      {"18112345678", false},   {"18412345678", false},  {"12812345678", false},
      {"1381234567", false},    {"138123456789", false}, {"1381234567a", false},
      {"13812345678\n", false}, {" 13812345678", false}, {"", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(BUtility::isPhoneNumber(text), expected) << text;
  }
}

// In "a/b/c" the last slash is at index 3, so the answer is 4, the start of what follows it. A
// missing byte gives INT_MAX, so a check for -1 would not notice it.
TEST(DeviceQueries, LastIndexOfCountsOnePastTheByte) {
  const int notFound = INT_MAX;
  EXPECT_EQ(BUtility::lastIndexOf("a/b/c", '/'), 4);
  EXPECT_EQ(BUtility::lastIndexOf("/", '/'), 1);
  EXPECT_EQ(BUtility::lastIndexOf("中/x", '/'), 4);  // counted in UTF-8 bytes
  EXPECT_EQ(BUtility::lastIndexOf("abc", '/'), notFound);
  EXPECT_EQ(BUtility::lastIndexOf("", '/'), notFound);
}

TEST(DeviceQueries, FileisDirectoy) {
  testing::TempDir dir;
  std::ofstream(dir / "file") << "x";
  fs::create_directory_symlink(dir.path(), dir / "link");
  EXPECT_EQ(BUtility::fileisDirectoy(dir.path()), 1);
  EXPECT_EQ(BUtility::fileisDirectoy(dir / "file"), 0);
  // A link to a folder counts as not a folder, so the query must not follow links.
  EXPECT_EQ(BUtility::fileisDirectoy(dir / "link"), 0);
  EXPECT_EQ(BUtility::fileisDirectoy(dir / "missing"), -1);
}

TEST(DeviceQueries, MemoryAndDiskAreMeasured) {
  // The largest 32-bit signed value, as a double; a reading must stay below it to count as
  // measured.
  const double unknown = 2147483647.0;
  EXPECT_GT(BUtility::usedMemory(), 0.0);
  EXPECT_LT(BUtility::usedMemory(), unknown);
  EXPECT_GT(BUtility::availableMemory(), 0.0);
  EXPECT_LT(BUtility::availableMemory(), unknown);
  testing::TempDir dir;
  EXPECT_GE(BUtility::freeDiskSpace(dir.path()), 0.0);
  EXPECT_LT(BUtility::freeDiskSpace(dir / "missing" / "x"), 0.0);
}

}  // namespace
}  // namespace corvane
