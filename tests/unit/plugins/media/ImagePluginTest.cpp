/*
 * Tests the image plugin's three page calls against a test platform: open shows a list of
 * pictures, pick copies one from the photo library into the application's documents, and save puts
 * one of the application's pictures into the library. The fixture makes the library a real folder
 * under the harness's home, so the tests can check names and files on disk. Pictures there are
 * small text files giving a width and height, and the sizes recorded by the image writer show
 * which source was used. The last test checks the naming of picked photos by itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "plugins/image/EUExImagvAzazuzo.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::errorLine;
using testing::intAnswer;
using testing::textAnswer;
using Layout = platform::ImageViewerUi::Layout;
using Strings = std::vector<std::string>;

// Climbs far enough above the widget's folder to leave the application's folders, so the path gate
// must refuse it.
const std::string kClimb = "../../../../../../../../../../../../etc/passwd";

class ImagePluginTest : public ::testing::Test {
 protected:
  ImagePluginTest() {
    harness.registerPlugin<EUExImagvAzazuzo>("EUExImagvAzazuzo");
    harness.services.media.photoLibrary = library.string();
    // The folder has to exist before a pick, since a missing library is answered as not supported.
    fs::create_directories(library);
  }
  auto& viewer() { return harness.platform.imageViewerBox; }
  auto& picker() { return harness.platform.photoPickerBox; }
  // A file the test platform reads as a picture of that size.
  static void putPicture(const fs::path& file, int width = 4, int height = 3) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "picture " << width << ' ' << height;
  }
  fs::path data() const { return harness.widgetDataFolder(); }

  testing::PluginHarness harness;
  testing::MediaPage page{harness};
  // Declared after harness because its initial value calls harness.home().
  fs::path library = harness.home() / "Pictures";
};

TEST_F(ImagePluginTest, TheListPicksTheScreenAndTheFirstPicture) {
  // The arguments are the comma-separated list, the start index from 0 and the flag. With three
  // pictures, "2" starts at the last, while "5" is out of range and falls back to 0. Flag "1"
  // gives the pager and "0" the grid, but a single picture gets its own layout.
  struct Case {
    Strings args;
    Layout layout;
    size_t start;
    size_t count;
  } cases[] = {
      {{"wgt://a.png"}, Layout::Single, 0, 1},
      {{"wgt://a.png", "0", "1"}, Layout::Single, 0, 1},  // one picture, whatever the flag
      {{"wgt://a.png,wgt://b.png,wgt://c.png", "2", "1"}, Layout::Pager, 2, 3},
      {{"wgt://a.png,wgt://b.png,wgt://c.png", "5", "1"}, Layout::Pager, 0, 3},
      {{"wgt://a.png,wgt://b.png,wgt://c.png", "1", "0"}, Layout::Grid, 1, 3},
      // Start and flag count only when both are given.
      {{"wgt://a.png,wgt://b.png", "1"}, Layout::Grid, 0, 2},
  };
  for (const Case& c : cases) {
    // Nothing closes the viewer between cases, so each open must replace the list, layout and
    // start left by the one before.
    EXPECT_TRUE(page.call("zodImagvAzazuzo", "open", c.args).empty()) << c.args[0];
    ASSERT_TRUE(viewer().showing);
    EXPECT_EQ(viewer().layout, c.layout) << c.args.size();
    EXPECT_EQ(viewer().start, c.start) << c.args.size();
    EXPECT_EQ(viewer().images.size(), c.count);
  }
}

TEST_F(ImagePluginTest, ItemsResolveThroughThePathGateAsWritten) {
  // Names with spaces and non-ASCII letters reach the viewer as the files
  // they name; addresses stay addresses; a climb out of the application's
  // folders is left out and told.
  EXPECT_TRUE(page.call("zodImagvAzazuzo", "open",
                        {"wgt://my photo.png,https://example.org/a%20b.jpg,wgt://照片.jpg," +
                         kClimb + ",http://example.org/c.png"})
                  .empty());
  // Four of the five items remain, in their given order. The %20 stays undecoded in the address,
  // and the space in the file name stays unescaped.
  EXPECT_EQ(viewer().images,
            (Strings{(data() / "my photo.png").string(), "https://example.org/a%20b.jpg",
                     (data() / "照片.jpg").string(), "http://example.org/c.png"}));
  EXPECT_TRUE(page.warned(kClimb));
}

TEST_F(ImagePluginTest, AnEmptyListIsABadArgument) {
  // No argument, an empty one, separators alone and a list whose sole item is refused all leave
  // nothing to show. They end in the same error, and the viewer stays closed.
  for (const Strings& args : {Strings{}, Strings{""}, Strings{",,"}, Strings{kClimb}}) {
    EXPECT_EQ(page.call("zodImagvAzazuzo", "open", args), Strings{errorLine(1100201, "参数错误")});
  }
  EXPECT_FALSE(viewer().showing);
}

TEST_F(ImagePluginTest, APickedPhotoIsStoredAsAJpegUnderItsOwnName) {
  putPicture(library / "b.png", 30, 20);
  putPicture(library / "a.jpg", 10, 5);
  std::ofstream(library / "notes.txt") << "no picture";
  EXPECT_TRUE(page.call("zodImagvAzazuzo", "pick").empty());
  ASSERT_TRUE(picker().showing);
  // The list is sorted by name, although b.png was created first, and notes.txt is left out. Index
  // 1 is therefore b.png, whose width of 30 is checked below.
  EXPECT_EQ(picker().files, (Strings{(library / "a.jpg").string(), (library / "b.png").string()}));
  picker().pick(1);
  const Strings first = page.answers();
  ASSERT_EQ(first.size(), 1u);
  const auto& written = harness.platform.stillImagesBox.written;
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].width, 30);
  // Written beside its place, then moved there.
  const fs::path stored = fs::path(written[0].path).replace_extension();
  EXPECT_EQ(first[0], textAnswer("zodImagvAzazuzo.cbPick", stored.string()));
  // The photo lies in a subfolder of tmp, hence the two parent_path() calls.
  EXPECT_EQ(stored.parent_path().parent_path(), harness.documents() / "tmp");
  EXPECT_EQ(stored.extension(), ".jpg");
  EXPECT_EQ(stored.stem().string().size(), 6u);
  EXPECT_TRUE(fs::exists(stored));

  // A second pick in the same second gets a name of its own.
  EXPECT_TRUE(page.call("zodImagvAzazuzo", "pick").empty());
  // The stem has a resolution of one second, so two quick picks would share a name. The first file
  // must survive and the second answer must differ.
  picker().pick(0);
  const Strings second = page.answers();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
  EXPECT_TRUE(fs::exists(stored));
  EXPECT_EQ(harness.platform.stillImagesBox.written.size(), 2u);

  // Cancelling answers nothing.
  EXPECT_TRUE(page.call("zodImagvAzazuzo", "pick").empty());
  picker().cancel();
  EXPECT_TRUE(page.answers().empty());
}

TEST_F(ImagePluginTest, PickingWithoutAPhotoLibraryIsNotSupported) {
  // The setting names a folder that does not exist, so the call fails at once and the warning
  // names the setting.
  harness.services.media.photoLibrary = (harness.home() / "missing").string();
  EXPECT_EQ(page.call("zodImagvAzazuzo", "pick"), Strings{errorLine(1100108, "设备不支持错误")});
  EXPECT_TRUE(page.warned("photo_library"));
  // With no setting the desktop's pictures folder is the library.
  harness.services.media.photoLibrary.clear();
  harness.platform.stillImagesBox.pictures = library.string();
  EXPECT_TRUE(page.call("zodImagvAzazuzo", "pick").empty());
  EXPECT_TRUE(picker().showing);
}

TEST_F(ImagePluginTest, SaveAnswersAfterThePictureIsStored) {
  putPicture(data() / "shot.png", 8, 6);
  // The library already holds shot.jpg, the name shot.png would take as a JPEG. The new picture
  // becomes shot_1.jpg.
  std::ofstream(library / "shot.jpg") << "an older picture";
  EXPECT_EQ(page.call("zodImagvAzazuzo", "save", {"wgt://shot.png"}),
            Strings{intAnswer("zodImagvAzazuzo.cbSave", 0)});
  EXPECT_TRUE(fs::exists(library / "shot_1.jpg"));
  EXPECT_EQ(harness.platform.stillImagesBox.written.back().width, 8);

  // A call without a path gets just the error. Once a path is given, a failure answers twice: the
  // error, then cbSave with 1, so a page waiting for its callback still hears the result.
  struct Case {
    Strings args;
    Strings answers;
  } failures[] = {
      {{}, {errorLine(1100201, "参数错误")}},
      {{"wgt://notes.txt"},
       {errorLine(1100201, "保存文件失败"), intAnswer("zodImagvAzazuzo.cbSave", 1)}},
      {{"wgt://missing.png"},
       {errorLine(1100201, "保存文件失败"), intAnswer("zodImagvAzazuzo.cbSave", 1)}},
  };
  std::ofstream(data() / "notes.txt") << "no picture";
  for (const Case& c : failures) {
    EXPECT_EQ(page.call("zodImagvAzazuzo", "save", c.args), c.answers);
  }
  // The source is the good picture from above, so this failure can come only from the write; the
  // page gets the same two answers.
  harness.platform.stillImagesBox.failWrites = "read-only";
  EXPECT_EQ(page.call("zodImagvAzazuzo", "save", {"wgt://shot.png"}),
            (Strings{errorLine(1100201, "保存文件失败"), intAnswer("zodImagvAzazuzo.cbSave", 1)}));
}

TEST(PickedPhotoName, IsTheLastSixDigitsOfTheSecondsSince2001) {
  // 978307200 is the start of 2001 in Unix time, so the difference is 0 and is padded to six
  // digits.
  EXPECT_EQ(pickedPhotoStem(978307200), "000000");
  EXPECT_EQ(pickedPhotoStem(978307200 + 1234567), "234567");
  // 1766000000 - 978307200 = 787692800, whose last six digits are 692800. Names therefore repeat
  // after a million seconds, about eleven and a half days.
  EXPECT_EQ(pickedPhotoStem(1766000000), "692800");
}

}  // namespace
}  // namespace corvane
