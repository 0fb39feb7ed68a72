/*
 * Drives the camera plugin from a page call to the stored JPEG, with the test platform standing in
 * for screen, pipeline and image writer. A photo takes a fixed order: open, at least one frame,
 * the shutter, then a turn of the loop, in which the file is written and the page answered. The
 * tests also cover the numbering kept in photoCfg.cfg, failures of the pipeline and of the write,
 * and what a cancel or page change does to work in progress.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "base/AtomicFile.h"
#include "plugins/camera/EUExCamera.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::errorLine;
using testing::picture;
using testing::textAnswer;
using Strings = std::vector<std::string>;

class CameraPluginTest : public ::testing::Test {
 protected:
  CameraPluginTest() {
    harness.registerPlugin<EUExCamera>("EUExCamera");
    // A synthetic live source replaces a real device. The plugin puts this text at the head of its
    // pipeline description, followed by " ! ", which the first test checks.
    harness.services.media.cameraSource = "videotestsrc is-live=true";
  }
  auto& screen() { return harness.platform.cameraBox; }
  auto& pipelines() { return harness.platform.mediaBox; }
  void frame(int width, int height) {
    // Without a pipeline the helper fails and returns here instead of dereferencing null.
    ASSERT_NE(pipelines().current(), nullptr);
    pipelines().current()->events.onFrame(picture(width, height));
  }
  // Opens the camera, shows a picture and presses the shutter.
  Strings takePhoto(int width = 64, int height = 48) {
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
    // this one returns the answers.
    EXPECT_TRUE(page.call("zodCamera", "open").empty());
    frame(width, height);
    screen().pressShutter();
    return page.answersAfterLoop();
  }
  fs::path photos() const { return harness.widgetDataFolder() / "photo"; }

  // Members are built in the order declared, and page takes a reference to harness, so harness
  // must stay first.
  testing::PluginHarness harness;
  testing::MediaPage page{harness};
};

TEST_F(CameraPluginTest, TheShutterStoresNumberedJpegFiles) {
  EXPECT_TRUE(page.call("zodCamera", "open").empty());
  ASSERT_TRUE(screen().showing);
  EXPECT_EQ(screen().mode, platform::CameraScreenUi::Mode::Photo);
  const std::string description = pipelines().current()->description;
  EXPECT_TRUE(description.starts_with("videotestsrc is-live=true ! ")) << description;
  EXPECT_NE(description.find("format=RGBA"), std::string::npos);
  EXPECT_NE(description.find("appsink name=out"), std::string::npos);

  // Before the first picture there is nothing to take.
  screen().pressShutter();
  EXPECT_TRUE(page.answersAfterLoop().empty());
  EXPECT_TRUE(screen().showing);

  frame(64, 48);
  EXPECT_EQ(screen().framesShown, 1);
  screen().pressShutter();
  // Screen and pipeline go at once with the press; just the storing is put off to the loop.
  EXPECT_FALSE(screen().showing);
  EXPECT_EQ(pipelines().current(), nullptr);
  // Stored on the next turn of the loop.
  EXPECT_TRUE(page.answers().empty());
  EXPECT_EQ(page.answersAfterLoop(),
            Strings{textAnswer("zodCamera.cbOpen", (photos() / "IMG0000.JPG").string())});
  ASSERT_EQ(harness.platform.stillImagesBox.written.size(), 1u);
  EXPECT_EQ(harness.platform.stillImagesBox.written[0].width, 64);
  EXPECT_EQ(harness.platform.stillImagesBox.written[0].height, 48);
  EXPECT_EQ(harness.platform.stillImagesBox.written[0].quality, 0.0);
  // The file keeps the number last used, so 0 here makes the next photo IMG0001.
  EXPECT_EQ(base::readWholeFile(photos() / "photoCfg.cfg"), "0");

  EXPECT_EQ(takePhoto(),
            Strings{textAnswer("zodCamera.cbOpen", (photos() / "IMG0001.JPG").string())});
  EXPECT_TRUE(fs::exists(photos() / "IMG0001.JPG"));
  // A leftover .part file would mean the picture was not moved to its final name.
  EXPECT_FALSE(fs::exists(photos() / "IMG0001.JPG.part"));
}

TEST_F(CameraPluginTest, AWrappedCounterDoesNotReplaceAnOlderPhoto) {
  fs::create_directories(photos());
  // After 9999 the four-digit counter wraps to 0000. That name is taken by the file below, so the
  // plugin moves on to 0001 instead of overwriting it.
  std::ofstream(photos() / "photoCfg.cfg") << "9999";
  std::ofstream(photos() / "IMG0000.JPG") << "first photo";
  EXPECT_EQ(takePhoto(),
            Strings{textAnswer("zodCamera.cbOpen", (photos() / "IMG0001.JPG").string())});
  EXPECT_EQ(base::readWholeFile(photos() / "IMG0000.JPG"), "first photo");
}

TEST_F(CameraPluginTest, ACameraThatDoesNotWorkIsReportedAndNamesTheSetting) {
  // The pipeline cannot be built: at once.
  pipelines().refuse = "videotestsrc";
  // The error comes back from the call itself, before any screen is shown, and the warning names
  // the setting to correct.
  EXPECT_EQ(page.call("zodCamera", "open"), Strings{errorLine(1030108, "设备不支持错误")});
  EXPECT_FALSE(screen().showing);
  EXPECT_TRUE(page.warned("camera_source"));

  // It is built but fails when it starts (no device).
  pipelines().refuse.clear();
  EXPECT_TRUE(page.call("zodCamera", "open").empty());
  ASSERT_TRUE(screen().showing);
  // Here open had already succeeded, so the failure arrives through the pipeline's event. It must
  // close the screen and drop the pipeline as well as answer the page.
  pipelines().current()->events.onError("Cannot identify device '/dev/video0'.");
  EXPECT_EQ(page.answers(), Strings{errorLine(1030108, "设备不支持错误")});
  EXPECT_FALSE(screen().showing);
  EXPECT_EQ(pipelines().current(), nullptr);
}

TEST_F(CameraPluginTest, AFailedWriteIsReportedAndLeavesNothing) {
  harness.platform.stillImagesBox.failWrites = "disk full";
  EXPECT_EQ(takePhoto(), Strings{errorLine(1030105, "保存文件失败")});
  EXPECT_TRUE(page.warned("disk full"));
  // The iterator throws if the folder is missing, so the folder must exist even after a failed
  // write. Only the counter file may remain, neither a JPEG nor a partial one.
  for (const auto& entry : fs::directory_iterator(photos())) {
    EXPECT_EQ(entry.path().filename(), "photoCfg.cfg");
  }
}

TEST_F(CameraPluginTest, CancelAndCleanAnswerNothing) {
  EXPECT_TRUE(page.call("zodCamera", "open").empty());
  frame(8, 8);
  screen().cancel();
  EXPECT_EQ(pipelines().current(), nullptr);
  EXPECT_TRUE(page.answersAfterLoop().empty());

  // A shutter pressed just before the page changed stores nothing for the
  // next page.
  EXPECT_TRUE(page.call("zodCamera", "open").empty());
  frame(8, 8);
  screen().pressShutter();
  // The page changes before the loop has turned, while the photo is still waiting to be stored.
  // That pending work has to be dropped, or its answer would reach a page that never asked.
  harness.loadPage("file://" + (harness.bundle() / "widget" / "other.html").string());
  page.answers();
  EXPECT_TRUE(page.answersAfterLoop().empty());
  EXPECT_FALSE(fs::exists(photos() / "IMG0000.JPG"));

  // And after clean the camera opens again.
  EXPECT_TRUE(page.call("zodCamera", "open").empty());
  EXPECT_TRUE(screen().showing);
  // This time the camera is open, with no shutter pressed, and the page change itself must close
  // the screen and release the pipeline.
  harness.loadPage("file://" + (harness.bundle() / "widget" / "third.html").string());
  EXPECT_FALSE(screen().showing);
  EXPECT_EQ(pipelines().current(), nullptr);
}

}  // namespace
}  // namespace corvane
