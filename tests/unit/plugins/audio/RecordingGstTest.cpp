/*
 * Runs the recorders and the AMR player on real GStreamer pipelines, with generated tones in place
 * of a microphone. Results arrive through callbacks, so each test pumps the GLib loop until the
 * expected callback has fired and only then looks at the outcome. The finished files are checked
 * by independent readers: GStreamer's own AMR elements and libsndfile. Sources with a fixed buffer
 * count end by themselves, which makes every expected length exact.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <optional>
#include <string>

#include "platform/gst/GstMediaPipelines.h"
#include "plugins/audio/AmrPlayer.h"
#include "plugins/audio/AmrRecorder.h"
#include "plugins/audio/CafRecorder.h"
#include "support/GlibLoop.h"
#include "support/TempDir.h"

namespace corvane::plugins {
namespace {

namespace fs = std::filesystem;
using corvane::testing::runGlibUntil;

// Two seconds of a tone at 8000 Hz that ends by itself.
constexpr const char* kTwoSeconds =
    "audiotestsrc num-buffers=50 samplesperbuffer=320 ! audio/x-raw,rate=8000,channels=1";

TEST(AmrGstTest, ATwoSecondRecordingDecodesToTwoSecondsAndPlaysToItsEnd) {
  testing::TempDir folder;
  const fs::path path = folder / "myrecord.amr";
  platform::gst::GstMediaPipelines pipelines;

  AmrRecorder recorder(pipelines);
  // The outer optional tells whether the callback has fired, the inner one carries the failure. A
  // plain optional could not tell a recording that ended well from one still running.
  std::optional<std::optional<std::string>> stopped;
  recorder.onStopped = [&](std::optional<std::string> failure) { stopped = failure; };
  std::string why;
  ASSERT_TRUE(recorder.start(kTwoSeconds, path, why)) << why;
  ASSERT_TRUE(runGlibUntil([&] { return stopped.has_value(); }));
  EXPECT_FALSE(*stopped) << stopped->value_or("");
  // The source gives 50 * 320 = 16000 samples, and an AMR narrowband frame covers 20 ms, or 160
  // samples at 8000 Hz, hence 100 frames.
  EXPECT_EQ(recorder.frames(), 100u);
  // The file starts with the six-byte AMR magic, followed by frames of 13 bytes each, 1306 bytes
  // in all.
  EXPECT_EQ(fs::file_size(path), 6u + 100u * 13u);

  // GStreamer's own parser and decoder read the file back.
  std::size_t samples = 0;
  bool ended = false;
  std::string failure;
  platform::MediaEvents events;
  // The caps ask for mono S16LE, so two bytes make one sample.
  events.onFrame = [&](platform::MediaFrame frame) { samples += frame.bytes.size() / 2; };
  events.onEnd = [&] { ended = true; };
  events.onError = [&](const std::string& error) { failure = error; };
  auto check = pipelines.start("filesrc location=\"" + path.string() +
                                   "\" ! amrparse ! amrnbdec ! audio/x-raw,format=S16LE,rate=8000 "
                                   "! appsink name=out",
                               std::move(events), why);
  ASSERT_NE(check, nullptr) << why;
  // Waiting for an error as well as the end lets a broken pipeline fail the next check with its
  // message instead of running into the wait's limit.
  ASSERT_TRUE(runGlibUntil([&] { return ended || !failure.empty(); }));
  EXPECT_EQ(failure, "");
  EXPECT_EQ(samples, 16000u);

  AmrPlayer player(pipelines);
  int finished = 0;
  player.onFinished = [&] { ++finished; };
  // With sync=true the fakesink consumes buffers at clock speed, so playback takes about as long
  // as the sound instead of rushing through.
  ASSERT_TRUE(player.play(path, "fakesink sync=true"));
  ASSERT_TRUE(runGlibUntil([&] { return finished > 0; }));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(player.bytesRead(), fs::file_size(path));
}

TEST(AmrGstTest, ASourceThatCannotStartEndsTheRecordingWithItsReason) {
  testing::TempDir folder;
  platform::gst::GstMediaPipelines pipelines;
  AmrRecorder recorder(pipelines);
  std::optional<std::optional<std::string>> stopped;
  recorder.onStopped = [&](std::optional<std::string> failure) { stopped = failure; };
  std::string why;
  // The source file does not exist, yet start succeeds: this failure comes up only once the
  // pipeline runs, and so reaches the owner through onStopped rather than through why.
  ASSERT_TRUE(
      recorder.start("filesrc location=/nonexistent/corvane.wav ! wavparse", folder / "a.amr", why))
      << why;
  ASSERT_TRUE(runGlibUntil([&] { return stopped.has_value(); }));
  // Dereferencing the outer optional leaves the inner one, which must hold a reason here.
  ASSERT_TRUE(*stopped);
  EXPECT_FALSE(recorder.recording());
}

TEST(CafGstTest, AOneSecondRecordingReadsBackWithItsFormatAndLength) {
  testing::TempDir folder;
  const fs::path path = folder / "myrecord.caf";
  platform::gst::GstMediaPipelines pipelines;
  CafRecorder recorder(pipelines);
  std::optional<std::optional<std::string>> stopped;
  recorder.onStopped = [&](std::optional<std::string> failure) { stopped = failure; };
  std::string why;
  // Ten buffers of 4410 samples make 44100 per channel, one second at this rate.
  ASSERT_TRUE(recorder.start(
      "audiotestsrc num-buffers=10 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=2", path,
      why))
      << why;
  ASSERT_TRUE(runGlibUntil([&] { return stopped.has_value(); }));
  EXPECT_FALSE(*stopped) << stopped->value_or("");

  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // No handle exists after a failed open, so the error text is asked for with a null one.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_close(file);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_CAF);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  // Frames count both channels together, so stereo does not double the number.
  EXPECT_EQ(info.frames, 44100);
}

}  // namespace
}  // namespace corvane::plugins
