#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "base/BUtility.h"
#include "platform/DeviceProfile.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using platform::DeviceIdiom;
using platform::DeviceProfile;

TEST(DeviceQueries, DefaultProfileIsASmallPhone) {
  const DeviceProfile set;
  EXPECT_EQ(BUtility::getScreenWidth(set), 320);
  EXPECT_EQ(BUtility::getScreenHeight(set), 460);
  EXPECT_EQ(BUtility::getScreenWAndH(set), "320*480");
  EXPECT_DOUBLE_EQ(BUtility::getSystemVersion(set), 6.1);
  EXPECT_EQ(BUtility::getDeviceVer(set), "iPhone");
  EXPECT_FALSE(BUtility::isIpad(set));
  EXPECT_FALSE(BUtility::isSimulator(set));
}

TEST(DeviceQueries, AnswersFromTheProfile) {
  const DeviceProfile set{"iPad3,1", "10.3.1", 768, 1024, 20, DeviceIdiom::Tablet, "id-1", ""};
  EXPECT_EQ(BUtility::platform(set), "iPad3,1");
  EXPECT_EQ(BUtility::getDeviceVer(set), "iPad3,1");
  EXPECT_EQ(BUtility::getScreenWidth(set), 768);
  EXPECT_EQ(BUtility::getScreenHeight(set), 1004);
  EXPECT_EQ(BUtility::getScreenWAndH(set), "768*1024");
  // Only "10." is read.
  EXPECT_DOUBLE_EQ(BUtility::getSystemVersion(set), 10.0);
  EXPECT_EQ(BUtility::getDeviceIdentifyNo(set), "id-1");
}

TEST(DeviceQueries, TabletAndSimulatorDetection) {
  struct Case {
    DeviceProfile profile;
    bool ipad;
    bool simulator;
  };
  const Case cases[] = {
      {{"iPhone5,1", "7.0", 320, 568, 20, DeviceIdiom::Phone, "", ""}, false, false},
      {{"Linux", "7.0", 1024, 768, 20, DeviceIdiom::Tablet, "", ""}, true, false},
      {{"Linux", "7.0", 768, 1024, 20, DeviceIdiom::Phone, "", ""}, true, false},
      {{"iPad2,5", "7.0", 320, 480, 20, DeviceIdiom::Phone, "", ""}, true, false},
      {{"iPhone Simulator", "7.0", 320, 480, 20, DeviceIdiom::Phone, "", ""}, false, true},
      {{"iPad Simulator", "7.0", 768, 1024, 20, DeviceIdiom::Tablet, "", ""}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile.model + " " + std::to_string(c.profile.screenWidth));
    const DeviceProfile& set = c.profile;
    EXPECT_EQ(BUtility::isIpad(set), c.ipad);
    EXPECT_EQ(BUtility::isSimulator(set), c.simulator);
  }
}

TEST(DeviceQueries, IsValidateOrientation) {
  for (int n : {-1, 0, 1, 2, 3, 4, 5}) {
    EXPECT_EQ(BUtility::isValidateOrientation(n), n >= 1 && n <= 4) << n;
  }
}

TEST(DeviceQueries, IsPhoneNumber) {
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
  EXPECT_EQ(BUtility::fileisDirectoy(dir / "link"), 0);
  EXPECT_EQ(BUtility::fileisDirectoy(dir / "missing"), -1);
}

TEST(DeviceQueries, MemoryAndDiskAreMeasured) {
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
