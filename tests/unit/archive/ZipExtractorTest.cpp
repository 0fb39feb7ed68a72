/*
 * Runs the extractor on archives written for each test and compares the resulting folder trees and
 * report counters with what is expected. Some archives are made whole by the helpers, others are
 * then altered byte by byte to give damaged headers, wrong data or false sizes. The tests cover
 * names and links that lead elsewhere, errors that end the run against errors that cost one entry,
 * size budgets, cancelling and file times. Archive and destination live in separate temporary
 * folders, so a tree comparison sees only what extraction did.
 */
#include "archive/ZipExtractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <stop_token>

#include "TestArchive.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::TestEntry;
using testing::treeOf;
using testing::writeFile;
using testing::writeTestArchive;
namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;

std::string withBackslashes(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Overwrites the `occurrence`-th (from 0) appearance of `marker` in the
// file at `path` with `replacement`; false when there is no such place.
bool patchFile(const fs::path& path, const std::string& marker, const std::string& replacement,
               size_t occurrence = 0) {
  std::string bytes = readFile(path);
  size_t at = bytes.find(marker);
  for (size_t i = 0; i < occurrence && at != std::string::npos; ++i) {
    // The search resumes one byte further on, so overlapping appearances count separately.
    at = bytes.find(marker, at + 1);
  }
  if (at == std::string::npos) {
    return false;
  }
  // As many bytes are overwritten as the replacement is long. Marker and replacement should have
  // equal length, which keeps every offset stored in the archive valid.
  bytes.replace(at, replacement.size(), replacement);
  writeFile(path, bytes);
  return true;
}

// Writes `value` as four little-endian bytes at `offset` of `bytes`.
void putLittleEndian32(std::string& bytes, size_t offset, std::uint32_t value) {
  // The lowest byte goes first: 1000 is 0x3E8 and becomes E8 03 00 00.
  for (int i = 0; i < 4; ++i) {
    bytes[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Makes every header of the archive at `path` claim `size` as the
// uncompressed size of its entries, whatever their data really is.
void declareUncompressedSize(const fs::path& path, std::uint32_t size) {
  std::string bytes = readFile(path);
  // The size sits at byte 22 of a local header and at byte 24 of a central one, which has an extra
  // two-byte version field near its start. Both must change, or the two would contradict each
  // other.
  const std::pair<std::string, size_t> headers[] = {{std::string("PK\x03\x04", 4), 22},
                                                    {std::string("PK\x01\x02", 4), 24}};
  for (const auto& [signature, sizeOffset] : headers) {
    // This is a plain byte search that does not parse the archive, so entry data must not contain
    // these signatures.
    for (size_t at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + 1)) {
      putLittleEndian32(bytes, at + sizeOffset, size);
    }
  }
  writeFile(path, bytes);
}

// Gives whole seconds, or -1 when the file cannot be examined, so a missing file fails the
// comparison.
std::time_t modificationTime(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : -1;
}

class ZipExtractorTest : public ::testing::Test {
 protected:
  // Archives live apart from the sandbox, so that the sandbox's listing
  // shows exactly what extraction wrote, wherever it wrote it.
  fs::path archive() const { return archives_ / "in.zip"; }
  // Deep enough that "../../.." from it still lands inside the sandbox.
  fs::path destination() const { return sandbox_.path() / "a" / "b" / "dest"; }

  TempDir archives_;
  TempDir sandbox_;
};

TEST_F(ZipExtractorTest, EntriesNamedOutsideTheDestinationAreNeverWritten) {
  // Absolute names point into the sandbox too, so a file written through one would appear in the
  // tree compared below.
  const std::string sandbox = sandbox_.path().string();
  ASSERT_TRUE(
      writeTestArchive(archive(), {
                                      TestEntry("../evil1.txt", "x"),
                                      TestEntry("..\\evil2.txt", "x"),
                                      TestEntry("../../../evil3.txt", "x"),
                                      TestEntry(sandbox + "/evil4.txt", "x"),
                                      TestEntry(withBackslashes(sandbox + "/evil5.txt"), "x"),
                                      TestEntry("C:\\evil6.txt", "x"),
                                      TestEntry("C:/evil7.txt", "x"),
                                      TestEntry("sub/../../evil8.txt", "x"),
                                      TestEntry("../outside/", ""),
                                      TestEntry("good/ok.txt", "fine"),
                                      TestEntry("good/../top.txt", "top"),
                                  }));

  const ExtractReport report = ZipExtractor::extract(archive(), destination());

  EXPECT_TRUE(report.succeeded());
  // The first nine entries lead outside and are skipped without making the run fail.
  // "good/../top.txt" steps back only as far as the destination, so it is written as top.txt.
  EXPECT_EQ(report.entriesSkipped, 9u);
  EXPECT_EQ(report.filesWritten, 2u);
  const Tree expected = {
      {"a", "<dir>"},
      {"a/b", "<dir>"},
      {"a/b/dest", "<dir>"},
      {"a/b/dest/good", "<dir>"},
      {"a/b/dest/good/ok.txt", "fine"},
      {"a/b/dest/top.txt", "top"},
  };
  EXPECT_EQ(treeOf(sandbox_.path()), expected);
}

TEST_F(ZipExtractorTest, SymbolicLinkEntriesAreNotCreatedNorFollowed) {
  const fs::path outside = sandbox_.path() / "outside";
  fs::create_directories(outside);
  ASSERT_TRUE(writeTestArchive(archive(), {
                                              TestEntry("link", outside.string()).asLink(),
                                              TestEntry("link/escape.txt", "x"),
                                              TestEntry("up", "..").asLink(),
                                              TestEntry("up/escape.txt", "x"),
                                          }));

  const ExtractReport report = ZipExtractor::extract(archive(), destination());

  // Only the two link entries count as skipped. Their names stay free, so the entries below them
  // can create ordinary folders called link and up.
  EXPECT_EQ(report.entriesSkipped, 2u);
  EXPECT_TRUE(fs::is_empty(outside));
  // The files meant to go through the links land in real folders instead.
  const Tree expected = {
      {"link", "<dir>"}, {"link/escape.txt", "x"}, {"up", "<dir>"}, {"up/escape.txt", "x"}};
  EXPECT_EQ(treeOf(destination()), expected);
}

TEST_F(ZipExtractorTest, LinksAlreadyInTheDestinationAreNotWrittenThrough) {
  const fs::path outside = sandbox_.path() / "outside";
  writeFile(outside / "target.txt", "precious");
  fs::create_directories(destination());
  fs::create_directory_symlink(outside, destination() / "folderlink");
  fs::create_symlink(outside / "target.txt", destination() / "filelink.txt");
  ASSERT_TRUE(writeTestArchive(archive(), {
                                              TestEntry("folderlink/target.txt", "evil"),
                                              TestEntry("folderlink/new.txt", "evil"),
                                              TestEntry("filelink.txt", "replaced"),
                                          }));

  const ExtractReport report = ZipExtractor::extract(archive(), destination());

  // The whole outside folder is compared, which catches both a changed target.txt and an added
  // new.txt.
  EXPECT_EQ((Tree{{"target.txt", "precious"}}), treeOf(outside));
  // A link in a file's place is replaced by the file; one in a folder's
  // place cannot be used, and its entries count as failed.
  EXPECT_FALSE(fs::is_symlink(destination() / "filelink.txt"));
  EXPECT_EQ(readFile(destination() / "filelink.txt"), "replaced");
  // These are the two entries below folderlink; filelink.txt is written normally.
  EXPECT_EQ(report.entriesFailed, 2u);
  EXPECT_FALSE(report.succeeded());
}

TEST_F(ZipExtractorTest, AnEntryThatCannotBeOpenedStopsExtraction) {
  // The local signature comes once before each entry, so occurrence 1, counted from 0, is the
  // header of two.txt. The central directory stays intact, which lets the archive open and one.txt
  // come out first.
  ASSERT_TRUE(writeTestArchive(archive(), {
                                              TestEntry("one.txt", "1").storedOnly(),
                                              TestEntry("two.txt", "2").storedOnly(),
                                              TestEntry("three.txt", "3").storedOnly(),
                                          }));
  // Damage the local header of the second entry.
  ASSERT_TRUE(patchFile(archive(), "PK\x03\x04", "XX\x03\x04", 1));

  const ExtractReport report = ZipExtractor::extract(archive(), destination());

  EXPECT_EQ(report.outcome, ExtractOutcome::ArchiveDamaged);
  EXPECT_FALSE(report.succeeded());
  // The file written before the damage stays, and three.txt is never reached although its own
  // header is good.
  EXPECT_EQ(treeOf(destination()), (Tree{{"one.txt", "1"}}));
}

TEST_F(ZipExtractorTest, CorruptDataFailsTheEntryButNotTheOthers) {
  ASSERT_TRUE(writeTestArchive(archive(), {
                                              TestEntry("one.txt", "first").storedOnly(),
                                              TestEntry("two.txt", "SECOND-DATA").storedOnly(),
                                              TestEntry("three.txt", "third").storedOnly(),
                                          }));
  // The changed byte leaves the length alone but no longer matches the stored checksum. The entry
  // therefore opens normally, and the error shows only once its data has been read.
  ASSERT_TRUE(patchFile(archive(), "SECOND-DATA", "SECOND-D4TA"));

  const ExtractReport report = ZipExtractor::extract(archive(), destination());

  // Complete means that the run reached the end of the archive, not that every entry came out;
  // succeeded also takes failed entries into account.
  EXPECT_EQ(report.outcome, ExtractOutcome::Complete);
  EXPECT_EQ(report.entriesFailed, 1u);
  EXPECT_FALSE(report.succeeded());
  EXPECT_EQ(readFile(destination() / "one.txt"), "first");
  EXPECT_EQ(readFile(destination() / "three.txt"), "third");
}

TEST_F(ZipExtractorTest, ArchivesThatCannotBeReadAreReported) {
  // This file exists but has no zip structure, and folder.zip is a directory with an archive's
  // name. Both count as damaged, since missing is kept for a path where nothing exists.
  writeFile(archives_ / "garbage.zip", std::string(4096, 'z'));
  fs::create_directories(archives_ / "folder.zip");
  const std::vector<std::pair<fs::path, ExtractOutcome>> cases = {
      {archives_ / "missing.zip", ExtractOutcome::ArchiveMissing},
      {archives_ / "garbage.zip", ExtractOutcome::ArchiveDamaged},
      {archives_ / "folder.zip", ExtractOutcome::ArchiveDamaged},
  };
  for (const auto& [path, outcome] : cases) {
    const ExtractReport report = ZipExtractor::extract(path, destination());
    EXPECT_EQ(report.outcome, outcome) << path;
    EXPECT_FALSE(report.succeeded()) << path;
  }
  // The destination is prepared even when there is nothing to unpack.
  EXPECT_TRUE(fs::is_directory(destination()));
}

TEST_F(ZipExtractorTest, EncryptedEntriesCannotBeOpenedWithoutAPassword) {
  // The readable entry comes first, so it is already written when the encrypted one ends the run.
  ASSERT_TRUE(writeTestArchive(
      archive(), {TestEntry("plain.txt", "p"), TestEntry("secret.txt", "s").withPassword("pw")}));

  const ExtractReport report = ZipExtractor::extract(archive(), destination());

  EXPECT_EQ(report.outcome, ExtractOutcome::ArchiveDamaged);
  EXPECT_EQ(treeOf(destination()), (Tree{{"plain.txt", "p"}}));
}

TEST_F(ZipExtractorTest, FilesGetTheModificationTimeOfTheirEntry) {
  // An "UT" extra field: tag, size 5, flags "modification time follows",
  // then 1234567890 little-endian.
  const std::string extendedTime("UT\x05\x00\x01\xD2\x02\x96\x49", 9);
  // The calendar fields run from seconds up to the year, with months counted from 0, so both
  // entries claim 3 February 2001, 04:05:06. Only the extra field can make their file times
  // differ. Its text has an explicit length of 9 because it contains a zero byte.
  ASSERT_TRUE(writeTestArchive(
      archive(),
      {TestEntry("calendar.txt", "c").at({6, 5, 4, 3, 1, 2001}),
       TestEntry("exact.txt", "e").at({6, 5, 4, 3, 1, 2001}).withExtraField(extendedTime)}));

  ASSERT_TRUE(ZipExtractor::extract(archive(), destination()).succeeded());

  std::tm local{};
  // Years count from 1900 here, unlike in the entry's own time, so 2001 is 101.
  local.tm_year = 101;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  // The calendar time in a zip header has steps of two seconds, so an even number is needed for an
  // exact match.
  local.tm_sec = 6;
  // Zip calendar times carry no time zone and are read as local time; -1 lets mktime work out
  // whether daylight saving applied.
  local.tm_isdst = -1;
  EXPECT_EQ(modificationTime(destination() / "calendar.txt"), std::mktime(&local));
  EXPECT_EQ(modificationTime(destination() / "exact.txt"), 1234567890);
}

// An archive of highly compressible zeros: a few KiB on disk, `entries`
// MiB once unpacked.
std::vector<TestEntry> zeroEntries(int entries) {
  std::vector<TestEntry> result;
  for (int i = 0; i < entries; ++i) {
    result.emplace_back("zeros" + std::to_string(i) + ".bin", std::string(kMebibyte, '\0'));
  }
  return result;
}

// An empty free-space answer means unknown, which leaves maxBytes as the only bound and makes the
// results independent of the disk the tests run on.
ExtractLimits limitOf(std::uint64_t maxBytes) {
  ExtractLimits limits;
  limits.maxBytes = maxBytes;
  limits.freeSpace = [](const fs::path&) { return std::optional<std::uint64_t>(); };
  return limits;
}

TEST_F(ZipExtractorTest, ArchiveExpandingBeyondTheLimitIsRefusedAndLeavesNothing) {
  // The small entry comes first and would fit the limit on its own. If sizes were checked only
  // while writing, it would already have replaced the existing file before the zeros broke the
  // limit.
  std::vector<TestEntry> entries = {TestEntry("kept.txt", "from the archive")};
  for (TestEntry& zeros : zeroEntries(5)) {
    entries.push_back(std::move(zeros));
  }
  ASSERT_TRUE(writeTestArchive(archive(), entries));
  // The archive itself is far below the 3 MiB limit, so only its unpacked size of just over 5 MiB
  // can cause the refusal.
  ASSERT_LT(fs::file_size(archive()), 64u * 1024u);
  writeFile(destination() / "kept.txt", "already there");

  const ExtractReport report =
      ZipExtractor::extract(archive(), destination(), limitOf(3 * kMebibyte));

  EXPECT_EQ(report.outcome, ExtractOutcome::TooLarge);
  EXPECT_FALSE(report.succeeded());
  EXPECT_EQ(treeOf(destination()), (Tree{{"kept.txt", "already there"}}));
}

TEST_F(ZipExtractorTest, SizesTheDirectoryUnderstatesNeverWriteMoreThanTheLimit) {
  // Each entry claims 1000 bytes but holds 1 MiB of zeros: the declared
  // total passes the check made before writing.
  ASSERT_TRUE(writeTestArchive(archive(), zeroEntries(4)));
  // Four entries now claim 4000 bytes together, well under the limit of 65536, while their data
  // unpacks to 4 MiB. Only counting during the write can stop that.
  declareUncompressedSize(archive(), 1000);
  const std::uint64_t limit = 64 * 1024;

  const ExtractReport report = ZipExtractor::extract(archive(), destination(), limitOf(limit));

  EXPECT_FALSE(report.succeeded());
  // The reported count and the real file sizes are checked separately, so a wrong counter cannot
  // hide an overrun.
  EXPECT_LE(report.bytesWritten, limit);
  std::uintmax_t onDisk = 0;
  for (const auto& item : fs::recursive_directory_iterator(destination())) {
    // Folders are counted as 0, because file_size is meant for regular files.
    onDisk += item.is_regular_file() ? item.file_size() : 0;
  }
  EXPECT_LE(onDisk, limit);
}

TEST_F(ZipExtractorTest, TheBudgetIsTheLimitOrTheFreeSpaceLessAMargin) {
  ASSERT_TRUE(writeTestArchive(archive(), zeroEntries(2)));
  struct Case {
    std::uint64_t limit;
    std::optional<std::uint64_t> free;
    ExtractOutcome outcome;
  };
  // The archive needs 2 MiB, and the budget is the smaller of the limit and the free space less
  // the margin. In the fourth row that is min(3, 1) = 1 MiB, so it is refused. In the last row the
  // free space is below the margin, and the unsigned subtraction must not wrap round to a huge
  // budget.
  const Case cases[] = {
      {3 * kMebibyte, std::nullopt, ExtractOutcome::Complete},
      {1 * kMebibyte, std::nullopt, ExtractOutcome::TooLarge},
      {3 * kMebibyte, kDefaultKeepFreeBytes + 3 * kMebibyte, ExtractOutcome::Complete},
      {3 * kMebibyte, kDefaultKeepFreeBytes + kMebibyte, ExtractOutcome::TooLarge},
      {3 * kMebibyte, kDefaultKeepFreeBytes / 2, ExtractOutcome::TooLarge},
  };
  for (const Case& test : cases) {
    ExtractLimits limits = limitOf(test.limit);
    limits.freeSpace = [free = test.free](const fs::path&) { return free; };
    // Without this, zeros1.bin from the first row would still be there when a later row expects it
    // to be absent.
    fs::remove_all(destination());

    const ExtractReport report = ZipExtractor::extract(archive(), destination(), limits);

    EXPECT_EQ(report.outcome, test.outcome)
        << "limit " << test.limit << ", free " << test.free.value_or(0);
    // This is the last of the two entries, so its presence shows that the run got through the
    // whole archive.
    EXPECT_EQ(fs::exists(destination() / "zeros1.bin"), test.outcome == ExtractOutcome::Complete);
  }
}

TEST_F(ZipExtractorTest, CancelledExtractionLeavesTheDestinationAsItWas) {
  ASSERT_TRUE(writeTestArchive(archive(), {TestEntry("a.txt", "new"), TestEntry("b.txt", "b")}));
  writeFile(destination() / "a.txt", "old");
  std::stop_source stop;
  // Stopping before the call keeps the test free of timing: the extractor finds the request
  // already made, whatever the speed of the machine.
  stop.request_stop();

  const ExtractReport report =
      ZipExtractor::extract(archive(), destination(), {}, stop.get_token());

  EXPECT_EQ(report.outcome, ExtractOutcome::Cancelled);
  EXPECT_EQ(treeOf(destination()), (Tree{{"a.txt", "old"}}));
}

TEST_F(ZipExtractorTest, ReadsArchivesMadeByInfoZip) {
  // A shell that cannot find the command returns a non-zero status, and the test is then skipped
  // instead of failing.
  if (std::system("command -v zip >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the zip command is not installed";
  }
  const fs::path source = archives_ / "site";
  writeFile(source / "index.html", "<html></html>");
  writeFile(source / "js" / "app.js", std::string(300000, 'j'));
  // An empty folder exists in the archive only as an entry of its own, so this checks that folder
  // entries are created without any file needing them.
  fs::create_directories(source / "empty");
  // Changing into the folder first makes the entry names start with "site/" instead of a longer
  // path. The quotes keep a temporary path with spaces in one piece.
  const std::string command =
      "cd '" + archives_.path().string() + "' && zip -q -r in.zip site >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  ASSERT_TRUE(ZipExtractor::extract(archive(), destination()).succeeded());

  EXPECT_EQ(treeOf(destination() / "site"), treeOf(source));
  // The match has to be exact to the second even when that second is odd. This works because
  // Info-ZIP also stores a full time in an extra field.
  EXPECT_EQ(modificationTime(destination() / "site" / "js" / "app.js"),
            modificationTime(source / "js" / "app.js"));
}

}  // namespace
}  // namespace corvane
