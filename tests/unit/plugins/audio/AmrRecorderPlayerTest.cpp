/*
 * Drives the AMR recorder and player against test pipelines that stand in for the media framework.
 * For recording, the tests hand samples to the pipeline's onFrame, and the recorder cuts them into
 * 160-sample frames, encodes them and appends them to the file. Playback goes the other way: the
 * file is decoded and fed to the pipeline, whose onEnd then finishes the player. The tests raise
 * the pipeline events by hand, so each step happens at a known moment.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/test/TestMediaPipelines.h"
#include "plugins/audio/AmrCodec.h"
#include "plugins/audio/AmrFile.h"
#include "plugins/audio/AmrPlayer.h"
#include "plugins/audio/AmrRecorder.h"
#include "support/TempDir.h"

namespace corvane::plugins {
namespace {

namespace fs = std::filesystem;

// Packs count samples of one value as two bytes each in the machine's byte order, as a pipeline
// buffer would carry them.
platform::MediaFrame samplesOf(std::size_t count, std::int16_t value = 1000) {
  platform::MediaFrame frame;
  frame.bytes.resize(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(frame.bytes.data() + 2 * i, &value, 2);
  }
  return frame;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AmrRecorderTest : public ::testing::Test {
 protected:
  AmrRecorderTest() {
    // Keeps one entry per notice, with "end" standing for a stop without a failure, so tests can
    // check both the number and the reason.
    recorder.onStopped = [this](std::optional<std::string> failure) {
      stops.push_back(failure.value_or("end"));
    };
  }

  platform::test::TestMediaPipelines pipelines;
  // Built on pipelines, so it has to be declared after it.
  AmrRecorder recorder{pipelines};
  testing::TempDir folder;
  std::vector<std::string> stops;
};

TEST_F(AmrRecorderTest, SamplesFromTheSourceBecomeWholeFramesInTheFile) {
  const fs::path path = folder / "myrecord.amr";
  std::string why;
  ASSERT_TRUE(recorder.start("audiotestsrc is-live=true", path, why)) << why;
  auto* running = pipelines.current();
  ASSERT_NE(running, nullptr);
  // With rfind limited to position 0, this asks whether the description starts with the source.
  EXPECT_EQ(running->description.rfind("audiotestsrc is-live=true ! ", 0), 0u);
  EXPECT_NE(running->description.find("rate=8000,channels=1"), std::string::npos);

  running->events.onFrame(samplesOf(400));  // two frames and 80 samples over
  EXPECT_EQ(recorder.frames(), 2u);
  // 80 left over plus 79 make 159, one sample short of a frame, so nothing may be written yet.
  running->events.onFrame(samplesOf(79));
  EXPECT_EQ(recorder.frames(), 2u);
  running->events.onFrame(samplesOf(1));
  EXPECT_EQ(recorder.frames(), 3u);
  recorder.stop();
  EXPECT_FALSE(recorder.recording());
  EXPECT_TRUE(running->stopped);
  // The caller asked for this stop, so onStopped stays silent.
  EXPECT_TRUE(stops.empty());

  const std::string written = readAll(path);
  ASSERT_EQ(written.size(), 6u + 3u * 13u);
  EXPECT_EQ(written.substr(0, 6), "#!AMR\n");
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ((written[6 + 13 * frame] >> 3) & 0x0F, 0) << frame;
  }
}

TEST_F(AmrRecorderTest, ANewRecordingReplacesTheFileAndEndsTheOldOne) {
  const fs::path path = folder / "myrecord.amr";
  std::string why;
  ASSERT_TRUE(recorder.start("autoaudiosrc", path, why));
  auto* first = pipelines.current();
  // Ten frames' worth, which would make the file 136 bytes; the later check for 19 shows that none
  // of it survives the second start.
  first->events.onFrame(samplesOf(1600));
  ASSERT_TRUE(recorder.start("autoaudiosrc", path, why));
  EXPECT_TRUE(first->stopped);
  pipelines.current()->events.onFrame(samplesOf(160));
  recorder.stop();
  EXPECT_EQ(readAll(path).size(), 6u + 13u);
}

TEST_F(AmrRecorderTest, TheSourceEndingOrFailingStopsTheRecordingAndSaysWhy) {
  const fs::path path = folder / "myrecord.amr";
  std::string why;
  ASSERT_TRUE(recorder.start("autoaudiosrc", path, why));
  pipelines.current()->events.onFrame(samplesOf(320));
  pipelines.current()->events.onError("Could not open audio device for recording");
  EXPECT_FALSE(recorder.recording());
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0], "Could not open audio device for recording");
  EXPECT_EQ(readAll(path).size(), 6u + 2u * 13u);  // what came before is kept

  ASSERT_TRUE(recorder.start("autoaudiosrc", path, why));
  pipelines.current()->events.onEnd();
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[1], "end");
  // This run got no samples, so the file is back to the bare magic line and the two earlier frames
  // are gone.
  EXPECT_EQ(readAll(path), "#!AMR\n");
}

TEST_F(AmrRecorderTest, NothingRecordsWhenTheFileOrThePipelineCannotBeMade) {
  std::string why;
  EXPECT_FALSE(recorder.start("autoaudiosrc", folder / "missing" / "a.amr", why));
  EXPECT_NE(why.find("Amr file create failed"), std::string::npos);
  // The file is made first, so a bad path fails before any pipeline is started.
  EXPECT_TRUE(pipelines.started.empty());

  pipelines.refuse = "nosuchsrc";
  why.clear();
  EXPECT_FALSE(recorder.start("nosuchsrc", folder / "a.amr", why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(recorder.recording());
}

// Writes frames of constant level, 0, 100, 200 and so on. Taking off three bytes spoils only the
// last 13-byte frame: 25 frames make 331 bytes, and the 328 left hold 24 whole ones. Use cutLast
// only with at least one frame, or the magic line itself is cut.
fs::path amrFileOf(const fs::path& path, int frames, bool cutLast) {
  auto writer = AmrWriter::create(path);
  AmrEncoder encoder;
  for (int i = 0; i < frames; ++i) {
    AmrSamples samples{};
    samples.fill(static_cast<std::int16_t>(i * 100));
    writer->append(encoder.encode(samples));
  }
  writer->close();
  if (cutLast) {
    fs::resize_file(path, fs::file_size(path) - 3);
  }
  return path;
}

TEST(AmrPlayerTest, EveryWholeFrameIsDecodedToTheSinkAndTheEndIsToldOnce) {
  testing::TempDir folder;
  struct Case {
    int frames;
    bool cutLast;
    std::size_t played;
  };
  for (const Case test : {Case{25, false, 25}, Case{25, true, 24}, Case{0, false, 0}}) {
    platform::test::TestMediaPipelines pipelines;
    AmrPlayer player(pipelines);
    int finished = 0;
    player.onFinished = [&] { ++finished; };
    const fs::path path = amrFileOf(folder / "voice.amr", test.frames, test.cutLast);
    ASSERT_TRUE(player.play(path, "fakesink sync=true")) << test.frames;
    auto* running = pipelines.current();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(running->description.find("! fakesink sync=true"), std::string::npos);
    // Each frame decodes to 160 samples of two bytes, so 24 frames feed 7680 bytes.
    EXPECT_EQ(running->fed.size(), test.played * 320) << test.frames << " " << test.cutLast;
    EXPECT_TRUE(running->inputEnded);
    EXPECT_EQ(player.bytesRead(), fs::file_size(path));  // the whole file was read
    // Feeding is over, but the player counts as playing until the pipeline reports that the sound
    // has ended.
    EXPECT_TRUE(player.playing());
    running->events.onEnd();
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(finished, 1);
  }
}

TEST(AmrPlayerTest, AFileWithoutTheMagicPlaysNothing) {
  testing::TempDir folder;
  // The bytes after the magic would pass as two type 0 frames, so only the magic line can be the
  // reason for refusal.
  std::ofstream(folder / "fake.amr") << "#!AMR-WB\n" << std::string(26, '\x04');
  platform::test::TestMediaPipelines pipelines;
  AmrPlayer player(pipelines);
  EXPECT_FALSE(player.play(folder / "fake.amr", "fakesink"));
  EXPECT_FALSE(player.play(folder / "absent.amr", "fakesink"));
  EXPECT_TRUE(pipelines.started.empty());
}

TEST(AmrPlayerTest, StoppingEndsThePipelineAndNothingIsToldAfterwards) {
  testing::TempDir folder;
  platform::test::TestMediaPipelines pipelines;
  AmrPlayer player(pipelines);
  int finished = 0;
  player.onFinished = [&] { ++finished; };
  ASSERT_TRUE(player.play(amrFileOf(folder / "v.amr", 5, false), "fakesink"));
  // Taken before stop, so the pipeline can still be looked at afterwards.
  auto running = pipelines.started.back();
  player.stop();
  EXPECT_TRUE(running->stopped);
  EXPECT_FALSE(running->events.onEnd);  // the events were let go
  EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace corvane::plugins
