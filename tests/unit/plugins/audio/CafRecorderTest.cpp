/*
 * Drives a CafRecorder through a test pipeline that captures no sound: the test itself pushes
 * frames into the pipeline's event callbacks, as a running source would. After the recording ends,
 * by stop or by an error, the file is read back with libsndfile, so format and samples are judged
 * by an independent reader. The recorder's frame count and its stop callback are checked along the
 * way.
 */
#include "plugins/audio/CafRecorder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/test/TestMediaPipelines.h"
#include "support/TempDir.h"

namespace corvane::plugins {
namespace {

namespace fs = std::filesystem;

// The format and samples of a CAF file as libsndfile reads them back.
struct ReadBack {
  SF_INFO info{};
  std::vector<short> samples;
};

// Yields nothing when libsndfile cannot open the file. Its frame count covers all channels at
// once, so the buffer needs frames times channels shorts: 441 stereo frames take 882.
std::optional<ReadBack> readBack(const fs::path& path) {
  ReadBack back;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &back.info);
  if (file == nullptr) {
    return std::nullopt;
  }
  back.samples.resize(static_cast<std::size_t>(back.info.frames * back.info.channels));
  sf_readf_short(file, back.samples.data(), back.info.frames);
  sf_close(file);
  return back;
}

platform::MediaFrame stereo(const std::vector<short>& samples) {
  platform::MediaFrame frame;
  // Each sample is a two-byte short, copied in the machine's own byte order.
  frame.bytes.resize(samples.size() * 2);
  std::memcpy(frame.bytes.data(), samples.data(), frame.bytes.size());
  return frame;
}

TEST(CafRecorderTest, TheRecordingReadsBackAsSixteenBitStereoAt44100WithItsSamples) {
  testing::TempDir folder;
  const fs::path path = folder / "myrecord.caf";
  platform::test::TestMediaPipelines pipelines;
  CafRecorder recorder(pipelines);
  std::string why;
  ASSERT_TRUE(recorder.start("autoaudiosrc", path, why)) << why;
  auto* running = pipelines.current();
  ASSERT_NE(running, nullptr);
  EXPECT_NE(running->description.find("rate=44100,channels=2"), std::string::npos);
  std::vector<short> sent;
  // The values run from -16000 to 881 * 37 - 16000 = 16597, so they fit a short and no two are
  // equal; a lost, doubled or swapped sample shows up.
  for (int i = 0; i < 882; ++i) {
    sent.push_back(static_cast<short>(i * 37 - 16000));
  }
  // The split into 400 and 482 samples gives 200 and 241 stereo frames, which the recorder must
  // add up to 441.
  running->events.onFrame(stereo({sent.begin(), sent.begin() + 400}));
  running->events.onFrame(stereo({sent.begin() + 400, sent.end()}));
  EXPECT_EQ(recorder.frames(), 441);
  recorder.stop();
  EXPECT_TRUE(running->stopped);

  auto back = readBack(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_CAF);
  EXPECT_EQ(back->info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
  EXPECT_EQ(back->info.samplerate, 44100);
  EXPECT_EQ(back->info.channels, 2);
  EXPECT_EQ(back->samples, sent);
}

TEST(CafRecorderTest, ANewRecordingReplacesTheFileAndAFailureEndsIt) {
  testing::TempDir folder;
  const fs::path path = folder / "myrecord.caf";
  platform::test::TestMediaPipelines pipelines;
  CafRecorder recorder(pipelines);
  std::vector<std::string> stops;
  recorder.onStopped = [&](std::optional<std::string> failure) {
    stops.push_back(failure.value_or("end"));
  };
  std::string why;
  ASSERT_TRUE(recorder.start("autoaudiosrc", path, why));
  // The first recording is longer and holds another value, so leftovers of it would show in the 20
  // samples read back below.
  pipelines.current()->events.onFrame(stereo(std::vector<short>(2000, 5)));
  recorder.stop();
  ASSERT_TRUE(recorder.start("autoaudiosrc", path, why));
  pipelines.current()->events.onFrame(stereo(std::vector<short>(20, 7)));
  pipelines.current()->events.onError("no microphone");
  EXPECT_FALSE(recorder.recording());
  // Two recordings ended but only one entry is expected: stop() called by the owner does not
  // report through onStopped, while a pipeline error does.
  EXPECT_EQ(stops, std::vector<std::string>{"no microphone"});
  auto back = readBack(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->samples, std::vector<short>(20, 7));

  // The folder "none" was never created, so the file cannot be opened and start must refuse at
  // once with a reason.
  EXPECT_FALSE(recorder.start("autoaudiosrc", folder / "none" / "x.caf", why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace corvane::plugins
