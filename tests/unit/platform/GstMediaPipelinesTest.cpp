/*
 * Starts GStreamer pipelines from text descriptions and checks what their owner hears: frames, the
 * end, and errors. Frames come from the appsink named out, and pushed bytes enter at the appsrc
 * named in. A description that cannot be built fails in start, while trouble at run time arrives
 * as an event once the GLib loop runs.
 */
#include "platform/gst/GstMediaPipelines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/GlibLoop.h"

namespace corvane::platform::gst {
namespace {

using corvane::testing::runGlibFor;
using corvane::testing::runGlibUntil;

// What one pipeline reported.
struct Seen {
  std::vector<MediaFrame> frames;
  int ends = 0;
  std::vector<std::string> errors;

  // The callbacks keep a pointer to this object, so it must neither move nor die before the
  // pipeline. The tests declare it first for that reason.
  MediaEvents events() {
    return {[this](MediaFrame frame) { frames.push_back(std::move(frame)); }, [this] { ++ends; },
            [this](const std::string& why) { errors.push_back(why); }};
  }
};

TEST(GstMediaPipelinesTest, GreyFramesOfTheSourcesSizeReachTheOwnerAndThenTheEnd) {
  GstMediaPipelines pipelines;
  Seen seen;
  std::string why;
  auto pipeline = pipelines.start(
      "videotestsrc num-buffers=3 ! video/x-raw,width=64,height=48 ! videoconvert ! "
      "video/x-raw,format=GRAY8 ! appsink name=out",
      seen.events(), why);
  ASSERT_NE(pipeline, nullptr) << why;
  ASSERT_TRUE(runGlibUntil([&] { return seen.ends == 1; }));
  // The end has been reported, so all three frames must already be here; none may trail behind it.
  ASSERT_EQ(seen.frames.size(), 3u);
  for (const MediaFrame& frame : seen.frames) {
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 48);
    // 64 × 48 = 3072 bytes. GStreamer pads GRAY8 rows to a multiple of four, which 64 already is.
    EXPECT_EQ(frame.bytes.size(), 64u * 48u);  // one byte a pixel
  }
  EXPECT_TRUE(seen.errors.empty());
}

TEST(GstMediaPipelinesTest, BytesFedInComeOutUnchangedAndTheEndFollowsTheInput) {
  GstMediaPipelines pipelines;
  Seen seen;
  std::string why;
  auto pipeline = pipelines.start(
      "appsrc name=in format=bytes caps=audio/x-raw,format=S16LE,rate=8000,channels=1,"
      "layout=interleaved ! appsink name=out",
      seen.events(), why);
  ASSERT_NE(pipeline, nullptr) << why;
  std::vector<std::uint8_t> sent;
  for (int block = 0; block < 4; ++block) {
    // 320 bytes are 160 mono samples of 16 bits, or 20 ms at 8000 Hz.
    std::vector<std::uint8_t> bytes(320);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Each block starts 7 higher than the one before, so lost or swapped blocks would show;
      // values above 255 wrap around in the cast.
      bytes[i] = static_cast<std::uint8_t>(block * 7 + i);
    }
    // Copied before the push, which takes the block by move.
    sent.insert(sent.end(), bytes.begin(), bytes.end());
    pipeline->push(std::move(bytes));
  }
  pipeline->endOfInput();
  // Stops on an error too, so that a failing pipeline need not wait for the timeout.
  ASSERT_TRUE(runGlibUntil([&] { return seen.ends == 1 || !seen.errors.empty(); }));
  std::vector<std::uint8_t> received;
  // Joined before comparing, because the output need not be cut into the same blocks as the input.
  for (const MediaFrame& frame : seen.frames) {
    received.insert(received.end(), frame.bytes.begin(), frame.bytes.end());
  }
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(seen.errors.empty());
}

TEST(GstMediaPipelinesTest, ADescriptionThatCannotBeBuiltSaysWhy) {
  GstMediaPipelines pipelines;
  Seen seen;
  for (const char* description :
       {"nosuchelement_xyz ! fakesink", "videotestsrc ! ! fakesink", "audiotestsrc ! (("}) {
    // Fresh for each row, or a reason left by the previous one could satisfy the check.
    std::string why;
    EXPECT_EQ(pipelines.start(description, seen.events(), why), nullptr) << description;
    EXPECT_FALSE(why.empty()) << description;
  }
}

TEST(GstMediaPipelinesTest, ASourceThatCannotOpenReportsAnError) {
  GstMediaPipelines pipelines;
  Seen seen;
  std::string why;
  auto pipeline = pipelines.start(
      "filesrc location=/nonexistent/corvane/none.png ! decodebin ! fakesink", seen.events(), why);
  ASSERT_NE(pipeline, nullptr) << why;
  ASSERT_TRUE(runGlibUntil([&] { return !seen.errors.empty(); }));
  EXPECT_EQ(seen.ends, 0);
}

TEST(GstMediaPipelinesTest, NothingArrivesAfterThePipelineIsGone) {
  GstMediaPipelines pipelines;
  Seen seen;
  std::string why;
  // Without num-buffers videotestsrc runs on endlessly, so more frames would come if the pipeline
  // were still alive.
  auto pipeline = pipelines.start(
      "videotestsrc ! video/x-raw,width=32,height=32 ! appsink name=out", seen.events(), why);
  ASSERT_NE(pipeline, nullptr) << why;
  ASSERT_TRUE(runGlibUntil([&] { return !seen.frames.empty(); }));
  pipeline.reset();
  const std::size_t before = seen.frames.size();
  runGlibFor(std::chrono::milliseconds(200));
  EXPECT_EQ(seen.frames.size(), before);
}

}  // namespace
}  // namespace corvane::platform::gst
