/*
 * Drives the video plugin through page calls, with fakes for the player, the camera screen and the
 * media pipelines. Playback tests check which addresses reach the player and which errors reach
 * the page. Recording tests follow one path: the page asks to record, a frame arrives, the shutter
 * is pressed twice and the pipeline reports its end, after which the partial file becomes a
 * numbered movie. The fakes write no movie data, so the tests write the partial file themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "base/AtomicFile.h"
#include "plugins/video/EUExVideo.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::errorLine;
using testing::picture;
using testing::textAnswer;
using Strings = std::vector<std::string>;

class VideoPluginTest : public ::testing::Test {
 protected:
  // The test source and the fake sink stand in for a camera and a sound device. Tests look for
  // both texts later, in the pipeline description and in the player.
  VideoPluginTest() {
    harness.registerPlugin<EUExVideo>("EUExVideo");
    harness.services.media.cameraSource = "videotestsrc is-live=true";
    harness.services.media.audioSink = "fakesink sync=true";
  }
  auto& player() { return harness.platform.videoPlayerBox; }
  auto& screen() { return harness.platform.cameraBox; }
  auto& pipelines() { return harness.platform.mediaBox; }
  fs::path movies() const { return harness.widgetDataFolder() / "video"; }
  // Starts a recording; the running pipeline writes the returned file.
  fs::path startRecording() {
    EXPECT_TRUE(page.call("zodVideo", "record").empty());
    // A frame comes before the shutter press, as it would from a running camera preview.
    pipelines().current()->events.onFrame(picture(16, 16));
    screen().pressShutter();
    // Read only after the press, because the description searched here has to name the file being
    // recorded.
    const std::string description = pipelines().current()->description;
    const auto at = description.find("location=\"");
    EXPECT_NE(at, std::string::npos) << description;
    // Skips the 10 characters of location=" so that the path starts right after the quote and runs
    // up to the next one.
    const auto from = at + 10;
    return description.substr(from, description.find('"', from) - from);
  }
  // The pipeline wrote `file`, and the stream ended after the second press.
  Strings stopRecording(const fs::path& file) {
    // Written before the end is reported, since that is when the plugin moves the file to its
    // final name.
    std::ofstream(file) << "movie";
    screen().pressShutter();
    // The second press only asks the pipeline to finish; the page gets its answer once onEnd has
    // run.
    EXPECT_TRUE(pipelines().current()->finished);
    pipelines().current()->events.onEnd();
    return page.answers();
  }

  // Declared before `page`, which keeps a reference to it.
  testing::PluginHarness harness;
  testing::MediaPage page{harness};
};

TEST_F(VideoPluginTest, OpenTakesAddressesAndFilesThePageMayReach) {
  fs::create_directories(harness.widgetDataFolder());
  std::ofstream(harness.widgetDataFolder() / "my clip.mov") << "movie";
  // Web addresses pass through unchanged, whatever the case of the scheme. A path climbing out of
  // the widget gets the same answer as a missing file, and an empty one counts as a bad argument.
  struct Case {
    const char* given;
    const char* address;  // null: the answer below
    Strings answers;
  } cases[] = {
      {"http://example.org/a.mp4", "http://example.org/a.mp4", {}},
      {"https://example.org/a.mp4", "https://example.org/a.mp4", {}},
      {"HTTPS://example.org/b.mp4", "HTTPS://example.org/b.mp4", {}},
      {"wgt://missing.mov", nullptr, {errorLine(1210102, "文件不存在")}},
      {"../../../../../../../../../../etc/hostname", nullptr, {errorLine(1210102, "文件不存在")}},
      {"", nullptr, {errorLine(1210101, "参数错误")}},
  };
  for (const Case& c : cases) {
    // Closes what the previous case opened, or `showing` would still be true for a case that must
    // be refused.
    player().close();
    EXPECT_EQ(page.call("zodVideo", "open", {c.given}), c.answers) << c.given;
    EXPECT_EQ(player().showing, c.address != nullptr) << c.given;
    if (c.address != nullptr) {
      EXPECT_EQ(player().addresses, Strings{c.address});
      EXPECT_EQ(player().audioSink, "fakesink sync=true");
    }
  }
  EXPECT_TRUE(page.call("zodVideo", "open", {"wgt://my clip.mov"}).empty());
  EXPECT_EQ(player().addresses,
            Strings{"file://" + harness.widgetDataFolder().string() + "/my%20clip.mov"});
}

TEST_F(VideoPluginTest, PlaybackEndsQuietlyAndNothingComesAfterTheScreenIsGone) {
  EXPECT_TRUE(page.call("zodVideo", "open", {"https://example.org/a.mp4"}).empty());
  // Reaching the end of a movie is no event for the page, while a failure to play is an error.
  player().end();
  EXPECT_TRUE(page.answers().empty());

  EXPECT_TRUE(page.call("zodVideo", "open", {"https://example.org/broken.mp4"}).empty());
  player().fail("no decoder");
  EXPECT_EQ(page.answers(), Strings{errorLine(1210103, "文件格式错误")});

  // The page changes while the movie plays: the player goes and says
  // nothing to the next page.
  EXPECT_TRUE(page.call("zodVideo", "open", {"https://example.org/a.mp4"}).empty());
  harness.loadPage("file://" + (harness.bundle() / "widget" / "other.html").string());
  EXPECT_FALSE(player().showing);
  // Drops whatever loading the page evaluated, so that the last check sees only what the late
  // events cause.
  page.answers();
  player().fail("late");
  player().end();
  EXPECT_TRUE(page.answers().empty());
}

TEST_F(VideoPluginTest, RecordingStoresTheNextNumberedMovie) {
  fs::create_directories(movies());
  std::ofstream(movies() / "movieCfg.cfg") << "41";
  // Asking to record only opens the camera screen in video mode; nothing is answered yet.
  EXPECT_TRUE(page.call("zodVideo", "record").empty());
  ASSERT_TRUE(screen().showing);
  EXPECT_EQ(screen().mode, platform::CameraScreenUi::Mode::Video);

  const fs::path file = startRecording();
  // The counter holds 41, so the movie is number 42. It carries the .part ending until the
  // recording is complete.
  EXPECT_EQ(file, movies() / "movie_0042.MOV.part");
  EXPECT_TRUE(screen().recording);
  const std::string description = pipelines().current()->description;
  EXPECT_TRUE(description.starts_with("videotestsrc is-live=true ! ")) << description;
  EXPECT_NE(description.find("qtmux"), std::string::npos);
  EXPECT_NE(description.find("appsink name=out"), std::string::npos);

  // The page is told the final path, without .part, and by then the file has been moved and the
  // counter stands at 42.
  EXPECT_EQ(stopRecording(file),
            Strings{textAnswer("zodVideo.cbRecord", (movies() / "movie_0042.MOV").string())});
  EXPECT_FALSE(screen().showing);
  EXPECT_EQ(base::readWholeFile(movies() / "movie_0042.MOV"), "movie");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(base::readWholeFile(movies() / "movieCfg.cfg"), "42");
}

TEST_F(VideoPluginTest, ARecordingNeverReplacesAMovie) {
  fs::create_directories(movies());
  std::ofstream(movies() / "movieCfg.cfg") << "9999";
  std::ofstream(movies() / "movie_0000.MOV") << "older";
  const fs::path file = startRecording();
  // 9999 wraps to 0, but movie_0000.MOV exists, so the claim steps on to 1.
  EXPECT_EQ(file, movies() / "movie_0001.MOV.part");
  // Something else took the name while the recording ran.
  std::ofstream(movies() / "movie_0001.MOV") << "someone else's";
  // The claim alone does not protect the name, so the move checks again: the page gets an error,
  // the other file stays and the partial one is removed.
  EXPECT_EQ(stopRecording(file), Strings{errorLine(1210205, "保存文件失败")});
  EXPECT_EQ(base::readWholeFile(movies() / "movie_0000.MOV"), "older");
  EXPECT_EQ(base::readWholeFile(movies() / "movie_0001.MOV"), "someone else's");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(VideoPluginTest, FailuresWhileRecordingAndWithoutCamera) {
  const fs::path file = startRecording();
  std::ofstream(file) << "half a movie";
  // A pipeline error ends the recording as a failed save: the screen closes and the half-written
  // file goes.
  pipelines().current()->events.onError("the disk is full");
  EXPECT_EQ(page.answers(), Strings{errorLine(1210205, "保存文件失败")});
  EXPECT_FALSE(screen().showing);
  EXPECT_FALSE(fs::exists(file));

  // Cancelling a recording leaves no file and no answer.
  const fs::path second = startRecording();
  std::ofstream(second) << "half a movie";
  screen().cancel();
  EXPECT_TRUE(page.answers().empty());
  EXPECT_FALSE(fs::exists(second));
  // Cancelling must also let go of the pipeline, not just close the screen.
  EXPECT_EQ(pipelines().current(), nullptr);

  // Without a camera nothing happens for the page; the author is told.
  pipelines().refuse = "videotestsrc";
  EXPECT_TRUE(page.call("zodVideo", "record").empty());
  EXPECT_FALSE(screen().showing);
  // The warning names the setting to look at, which the page itself never hears about.
  EXPECT_TRUE(page.warned("camera_source"));
}

}  // namespace
}  // namespace corvane
