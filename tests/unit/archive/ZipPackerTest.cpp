/*
 * Packs small file trees built in a temporary folder and checks the resulting zip files. Most
 * tests write sources, call ZipPacker::pack and compare what readTestArchive gives back, as an
 * ordered list of name and content pairs. The last two look at the archive through other eyes:
 * minizip for a header flag, and the unzip command for overall validity. The failure test checks
 * that existing files stay as they were.
 */
#include "archive/ZipPacker.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <cstdlib>

#include "TestArchive.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

using testing::readFile;
using testing::readTestArchive;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>;

class ZipPackerTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ZipPackerTest, FolderBecomesItsEntryFollowedByEverythingBelowIt) {
  const fs::path source = dir_ / "src";
  writeFile(source / "b.txt", "bee");
  writeFile(source / "a" / "deep" / "c.bin", std::string("\0\1\2", 3));
  fs::create_directories(source / "empty");

  // An ASSERT, because reading the archive back means nothing unless packing succeeded.
  ASSERT_EQ(ZipPacker::pack(source, dir_ / "out.zip"), PackOutcome::Packed);

  // Order is part of the expectation: a folder comes before its contents, and siblings go by name,
  // so everything under a/ precedes b.txt. Folder names end in a slash and carry no content, which
  // is how the empty folder still shows up.
  const Entries expected = {
      {"src/", ""},         {"src/a/", ""},
      {"src/a/deep/", ""},  {"src/a/deep/c.bin", std::string("\0\1\2", 3)},
      {"src/b.txt", "bee"}, {"src/empty/", ""},
  };
  EXPECT_EQ(readTestArchive(dir_ / "out.zip"), expected);
}

TEST_F(ZipPackerTest, ArchiveInsideTheFolderBeingPackedIsLeftOut) {
  const fs::path source = dir_ / "src";
  writeFile(source / "a.txt", "a");
  writeFile(source / "out.zip", "an older archive");

  ASSERT_EQ(ZipPacker::pack(source, source / "out.zip"), PackOutcome::Packed);

  // The older out.zip was in the folder when packing began, yet it is neither an entry nor left
  // unreplaced.
  EXPECT_EQ(readTestArchive(source / "out.zip"), (Entries{{"src/", ""}, {"src/a.txt", "a"}}));
  // No temporary file is left beside the archive.
  EXPECT_EQ(std::distance(fs::directory_iterator(source), fs::directory_iterator()), 2);
}

TEST_F(ZipPackerTest, LinksAndSpecialFilesInsideAFolderAreLeftOut) {
  const fs::path source = dir_ / "src";
  writeFile(dir_ / "secret.txt", "outside");
  writeFile(source / "real.txt", "inside");
  fs::create_symlink(dir_ / "secret.txt", source / "link.txt");
  // This link points at the parent of the folder being packed, so following it would come back to
  // src again and again.
  fs::create_directory_symlink(dir_.path(), source / "loop");

  ASSERT_EQ(ZipPacker::pack(source, dir_ / "out.zip"), PackOutcome::Packed);

  EXPECT_EQ(readTestArchive(dir_ / "out.zip"), (Entries{{"src/", ""}, {"src/real.txt", "inside"}}));
}

TEST_F(ZipPackerTest, FailureLeavesTheExistingArchiveAlone) {
  writeFile(dir_ / "out.zip", "previous archive");
  fs::create_directories(dir_ / "folder-in-the-way.zip");
  writeFile(dir_ / "a.txt", "a");

  EXPECT_EQ(ZipPacker::pack(dir_ / "missing.txt", dir_ / "out.zip"), PackOutcome::SourceMissing);
  // A folder already holds the archive's name, so the source is fine and only the target can fail.
  EXPECT_EQ(ZipPacker::pack(dir_ / "a.txt", dir_ / "folder-in-the-way.zip"),
            PackOutcome::ArchiveUnwritable);

  EXPECT_EQ(readFile(dir_ / "out.zip"), "previous archive");
  EXPECT_TRUE(fs::is_empty(dir_ / "folder-in-the-way.zip"));
  // Only the three items the test made: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3);
}

TEST_F(ZipPackerTest, NonAsciiNamesAreMarkedAsUtf8) {
  writeFile(dir_ / "名字.txt", "n");
  ASSERT_EQ(ZipPacker::pack(dir_ / "名字.txt", dir_ / "out.zip"), PackOutcome::Packed);

  unzFile unz = unzOpen64((dir_ / "out.zip").c_str());
  ASSERT_NE(unz, nullptr);
  unz_file_info64 info{};
  ASSERT_EQ(unzGoToFirstFile(unz), UNZ_OK);
  ASSERT_EQ(unzGetCurrentFileInfo64(unz, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
  unzClose(unz);
  // Bit 11 of a zip entry's general purpose flags says that its name is UTF-8. Without it, readers
  // may decode the name in an older code page.
  EXPECT_NE(info.flag & (1u << 11), 0u);
}

TEST_F(ZipPackerTest, InfoZipAcceptsOurArchives) {
  // A nonzero status from the shell means unzip was not found, so the test is skipped rather than
  // failed.
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the unzip command is not installed";
  }
  const fs::path source = dir_ / "src";
  writeFile(source / "page.html", "<p>hello</p>");
  // 3 << 20 is 3,145,728 bytes, enough to need many buffers' worth of data in one entry.
  writeFile(source / "big.bin", std::string(3 << 20, 'b'));
  fs::create_directories(source / "empty");
  ASSERT_EQ(ZipPacker::pack(source, dir_ / "out.zip"), PackOutcome::Packed);

  // -t makes unzip read the entries and check their CRCs without extracting them. The quotes keep
  // a path with spaces in one piece.
  const std::string command = "unzip -tq '" + (dir_ / "out.zip").string() + "' >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace corvane
