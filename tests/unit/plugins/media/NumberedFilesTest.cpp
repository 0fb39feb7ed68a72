/*
 * Checks how numbered photo and movie files get their names from a counter file, and how files are
 * named and moved without overwriting others. Each test works in a folder below its own temporary
 * directory, plants counter files and old files there, claims a name and then reads the counter
 * back. Claiming stores the number taken but creates no media file, so tests put one there to make
 * a number occupied.
 */
#include "plugins/camera/NumberedFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "support/TempDir.h"

namespace corvane::media {
namespace {

namespace fs = std::filesystem;

class NumberedFilesTest : public ::testing::Test {
 protected:
  // A failed claim is recorded with its reason and gives an empty name, so the caller's comparison
  // fails too instead of dereferencing nothing.
  std::string claim(const NumberedKind& kind) {
    std::string why;
    auto file = claimNumberedFile(folder, kind, why);
    EXPECT_TRUE(file.has_value()) << why;
    return file ? file->filename().string() : std::string();
  }
  void put(const std::string& name, const std::string& text = "old") {
    fs::create_directories(folder);
    std::ofstream(folder / name) << text;
  }
  // A missing counter file reads as "(none)", which keeps it apart from an empty one.
  std::string counter(const NumberedKind& kind) {
    return base::readWholeFile(folder / kind.counterFile).value_or("(none)");
  }

  // Must stay above `folder`, whose initializer calls home.path().
  testing::TempDir home;
  fs::path folder = home.path() / "apps" / "1" / "photo";
};

TEST_F(NumberedFilesTest, CountsFromTheCounterFile) {
  // The stored number is one higher than the one read: 41 gives 42. After 9999 it wraps to 0, and
  // a value outside 0 to 9999 also restarts at 0.
  struct Case {
    const char* counter;  // null: no counter file
    const char* expected;
    const char* stored;
  } cases[] = {
      {nullptr, "IMG0000.JPG", "0"},
      {"0", "IMG0001.JPG", "1"},
      {"41", "IMG0042.JPG", "42"},
      {"998", "IMG0999.JPG", "999"},
      {"9998", "IMG9999.JPG", "9999"},
      {"9999", "IMG0000.JPG", "0"},
      {"-7", "IMG0000.JPG", "0"},
      {"12345", "IMG0000.JPG", "0"},
      // Text that is no number counts as 0.
      {"abc", "IMG0001.JPG", "1"},
      {"", "IMG0001.JPG", "1"},
  };
  for (const Case& c : cases) {
    // Without this the counter stored by the previous case would leak into the one with no counter
    // file.
    fs::remove_all(folder);
    if (c.counter != nullptr) {
      put(kPhotoFiles.counterFile, c.counter);
    }
    EXPECT_EQ(claim(kPhotoFiles), c.expected) << (c.counter ? c.counter : "none");
    EXPECT_EQ(counter(kPhotoFiles), c.stored);
  }
}

TEST_F(NumberedFilesTest, MoviesHaveTheirOwnNamesAndCounter) {
  put(kMovieFiles.counterFile, "41");
  put(kPhotoFiles.counterFile, "7");
  EXPECT_EQ(claim(kMovieFiles), "movie_0042.MOV");
  EXPECT_EQ(counter(kPhotoFiles), "7");
  EXPECT_EQ(numberedFileName(kMovieFiles, 1234), "movie_1234.MOV");
}

TEST_F(NumberedFilesTest, AnExistingFileIsNeverReplaced) {
  // After wrapping, and with a counter that cannot be read, the next
  // number may name a file that is still there: the claim steps past it.
  put(kPhotoFiles.counterFile, "9999");
  put("IMG0000.JPG");
  put("IMG0001.JPG");
  EXPECT_EQ(claim(kPhotoFiles), "IMG0002.JPG");
  // The counter keeps the number really taken, 2, and not the 0 it wrapped to.
  EXPECT_EQ(counter(kPhotoFiles), "2");

  put(kPhotoFiles.counterFile, "garbage");
  EXPECT_EQ(claim(kPhotoFiles), "IMG0002.JPG");  // claimed, not yet written: still free
  put("IMG0002.JPG");
  put(kPhotoFiles.counterFile, "garbage");
  // Garbage counts as 0, so the search starts at 1; 1 and 2 exist by now, which leaves 3.
  EXPECT_EQ(claim(kPhotoFiles), "IMG0003.JPG");
  EXPECT_EQ(base::readWholeFile(folder / "IMG0000.JPG"), "old");
}

TEST_F(NumberedFilesTest, FreeNamesAndMovesNeverReplace) {
  fs::create_directories(folder);
  EXPECT_EQ(freeFileName(folder, "123456", ".jpg").filename(), "123456.jpg");
  put("123456.jpg");
  put("123456_1.jpg");
  EXPECT_EQ(freeFileName(folder, "123456", ".jpg").filename(), "123456_2.jpg");

  put("new.part", "new");
  EXPECT_FALSE(moveWithoutReplacing(folder / "new.part", folder / "123456.jpg"));
  EXPECT_EQ(base::readWholeFile(folder / "123456.jpg"), "old");
  // The same source moves now, which shows that the refused move left it in place.
  EXPECT_TRUE(moveWithoutReplacing(folder / "new.part", folder / "123456_2.jpg"));
  EXPECT_EQ(base::readWholeFile(folder / "123456_2.jpg"), "new");
}

TEST_F(NumberedFilesTest, AFolderThatCannotBeMadeIsReported) {
  // A regular file where a parent folder is needed makes creating the folder fail.
  put("blocker");
  std::string why;
  EXPECT_FALSE(claimNumberedFile(folder / "blocker" / "photo", kPhotoFiles, why).has_value());
  EXPECT_NE(why.find("folder"), std::string::npos);
}

}  // namespace
}  // namespace corvane::media
