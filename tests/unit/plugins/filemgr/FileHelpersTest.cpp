// The static file helpers other plugins share, and the reading of numbers
// from page arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <limits>

#include "plugins/filemgr/File.h"
#include "plugins/filemgr/NumericArgument.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

using testing::TempDir;

// The steps build on each other: the folder must exist before the file, and the file before its
// length, type and date are read. Removal comes last because it takes the whole tree away.
TEST(FileHelpersTest, ItemsAndTheirAttributes) {
  TempDir dir;
  const std::string folder = (dir / "a/b").string();
  const std::string file = (dir / "a/b/f.txt").string();
  const std::string missing = (dir / "none").string();

  EXPECT_TRUE(File::createDir(folder));
  EXPECT_TRUE(File::createDir(folder)) << "an existing folder is fine";
  EXPECT_TRUE(File::createFile(file));
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes it, so
  // the five bytes are on disk when the length is read.
  std::ofstream(file) << "12345";
  EXPECT_EQ(File::getFileLength(file), 5);
  EXPECT_FALSE(File::createDir(file)) << "a file is in the way";

  EXPECT_TRUE(File::fileIsExist(folder));
  EXPECT_FALSE(File::fileIsExist(missing));
  EXPECT_EQ(File::fileisDirectoy(folder), 1);
  EXPECT_EQ(File::fileisDirectoy(file), 0);
  // The result has three values, so a missing item (-1) can be told from a file (0). getFileLength
  // gives 0 for a missing item, the same as for an empty file.
  EXPECT_EQ(File::fileisDirectoy(missing), -1);
  EXPECT_EQ(File::getFileLength(missing), 0);
  EXPECT_FALSE(File::createFile((dir / "none/f.txt").string())) << "no parent folder";

  const auto now = std::chrono::system_clock::now();
  // The hour's tolerance, in either direction, absorbs clock and time stamp differences while
  // still catching a wrong epoch or unit.
  EXPECT_LT(std::chrono::abs(File::fileCreateTime(file) - now), std::chrono::hours(1));

  EXPECT_FALSE(File::removeFile(missing));
  // "a" still holds "b/f.txt", so this shows that removal is recursive.
  EXPECT_TRUE(File::removeFile((dir / "a").string()));
  EXPECT_FALSE(File::fileIsExist(file));
}

TEST(FileHelpersTest, NumbersFromArguments) {
  using filemgr::asInt32;
  using filemgr::intValue;
  using filemgr::longLongValue;
  struct Case {
    const char* text;
    std::int64_t value;
  };
  // Leading blanks and a sign are accepted, and reading stops at the first character that does not
  // fit: "  -17px" gives -17 and "12.9" gives 12. Without digits the result is 0. Values beyond 64
  // bits stick at the nearest limit, while the last case is exactly the minimum.
  const Case cases[] = {
      {"42", 42},
      {"  -17px", -17},
      {"+8", 8},
      {"abc", 0},
      {"", 0},
      {"12.9", 12},
      {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(longLongValue(c.text), c.value) << c.text;
  }
  // intValue clamps to the 32-bit range, but asInt32 keeps the low 32 bits: 4294967299 is 2^32 + 3
  // and becomes 3, and 2147483648 is 2^31 and becomes the minimum.
  EXPECT_EQ(intValue("3000000000"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(intValue("-3000000000"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(asInt32(4294967299LL), 3);
  EXPECT_EQ(asInt32(-1), -1);
  EXPECT_EQ(asInt32(2147483648LL), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace corvane
