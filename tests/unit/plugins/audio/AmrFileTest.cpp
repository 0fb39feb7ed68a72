/*
 * Exercises the AMR file format from both sides: frames go through AmrWriter to disk and come back
 * through AmrReader, and hand-made or random bytes go straight to the reader. A file is the
 * six-byte magic line followed by frames laid end to end, with no index or length field. The first
 * byte of a frame alone decides its size, so the reader has to walk from the start and stop where
 * the announced frame no longer fits.
 */
#include "plugins/audio/AmrFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace corvane::plugins {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

// Builds a frame whose length agrees with its header, as append demands. Type 0 gives 0x04 and 12
// fill bytes, while type 15 gives 0x7C and no fill at all.
std::vector<std::uint8_t> frameOfType(int type, std::uint8_t fill) {
  std::vector<std::uint8_t> frame(1, static_cast<std::uint8_t>((type << 3) | 0x04));
  frame.resize(1 + amrSpeechBytes(frame[0]), fill);
  return frame;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AmrFileTest, FramesWrittenAreReadBackInOrderWithTheirSizes) {
  testing::TempDir folder;
  const fs::path path = folder / "voice.amr";
  std::vector<std::vector<std::uint8_t>> frames;
  for (int type : {0, 0, 7, 8, 15, 0}) {
    // The fill grows with the index, so the two type 0 frames at the start hold 0x40 and 0x41 and
    // a swap would be noticed.
    frames.push_back(frameOfType(type, static_cast<std::uint8_t>(0x40 + frames.size())));
  }
  {
    // The inner scope ends the writer before the file is read back.
    auto writer = AmrWriter::create(path);
    ASSERT_TRUE(writer);
    for (const auto& frame : frames) {
      ASSERT_TRUE(writer->append(frame));
    }
    EXPECT_EQ(writer->frames(), frames.size());
    EXPECT_TRUE(writer->close());
  }
  const std::string written = readAll(path);
  EXPECT_EQ(written.substr(0, 6), "#!AMR\n");
  // Mode 4.75 kbit/s frames are 13 bytes, header included.
  EXPECT_EQ(frames[0].size(), 13u);
  EXPECT_EQ(frames[2].size(), 32u);
  EXPECT_EQ(frames[4].size(), 1u);

  auto reader = AmrReader::openFile(path);
  ASSERT_TRUE(reader);
  for (const auto& expected : frames) {
    auto frame = reader->next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(std::vector<std::uint8_t>(frame->begin(), frame->end()), expected);
  }
  EXPECT_FALSE(reader->next());
  // The count includes the magic line, not just the frames.
  EXPECT_EQ(reader->bytesRead(), written.size());
}

TEST(AmrFileTest, ANewFileReplacesTheOldAndAFrameOfTheWrongLengthIsRefused) {
  testing::TempDir folder;
  const fs::path path = folder / "myrecord.amr";
  // If the old content were not cut away, the file would still be 500 bytes long at the end.
  std::ofstream(path) << std::string(500, 'x');
  auto writer = AmrWriter::create(path);
  ASSERT_TRUE(writer);
  auto frame = frameOfType(0, 1);
  // Header plus 11 speech bytes, one fewer than type 0 announces.
  const std::vector<std::uint8_t> shorter(frame.begin(), frame.begin() + 12);
  auto longer = frame;
  longer.push_back(0);
  EXPECT_FALSE(writer->append(shorter));
  EXPECT_FALSE(writer->append(longer));
  EXPECT_FALSE(writer->append({}));
  EXPECT_TRUE(writer->append(frame));
  ASSERT_TRUE(writer->close());
  // Refused frames must leave no bytes behind: only the magic line and the one good frame, 19
  // bytes, are there.
  EXPECT_EQ(readAll(path).size(), 6u + 13u);

  // Missing parent folders are not created.
  EXPECT_FALSE(AmrWriter::create(folder / "no" / "such" / "folder.amr"));
}

// Truncated and garbage files: how many frames come out, never reading past
// the end.
TEST(AmrFileTest, TruncatedAndGarbageInputEndsTheReadingAtTheLastWholeFrame) {
  const std::string magic = "#!AMR\n";
  // Since every byte is 0x04, a reader that lost its place would still see type 0 headers, so the
  // frame count is what shows a wrong step.
  const std::string frame475(13, '\x04');  // type 0: 12 speech bytes
  struct Case {
    std::string name;
    std::string bytes;
    bool opens;
    int frames;
  };
  // The cut type 7 case has 0x3C and 30 bytes, 31 where 32 are announced, so only the frame before
  // it counts. The bytes 0x64, 0x6C and 0x74 are types 12, 13 and 14, each a frame of its header
  // alone.
  const std::vector<Case> cases = {
      {"empty", "", false, 0},
      {"short magic", "#!AMR", false, 0},
      {"wrong magic", "#!AMR\r" + frame475, false, 0},
      {"wide-band magic", "#!AMR-WB\n" + frame475, false, 0},
      {"magic only", magic, true, 0},
      {"header without speech", magic + "\x04", true, 0},
      {"last frame one byte short", magic + frame475 + frame475.substr(0, 12), true, 1},
      {"longest type cut", magic + frame475 + std::string("\x3c") + std::string(30, 'a'), true, 1},
      {"no-data frames", magic + std::string(5, '\x7c'), true, 5},
      {"unused types carry nothing", magic + std::string("\x64\x6c\x74"), true, 3},
      {"two whole frames", magic + frame475 + frame475, true, 2},
  };
  for (const Case& test : cases) {
    auto reader = AmrReader::open(bytesOf(test.bytes));
    ASSERT_EQ(static_cast<bool>(reader), test.opens) << test.name;
    if (!reader) {
      continue;
    }
    int frames = 0;
    while (auto frame = reader->next()) {
      ASSERT_EQ(frame->size(), 1 + amrSpeechBytes((*frame)[0])) << test.name;
      ++frames;
    }
    EXPECT_EQ(frames, test.frames) << test.name;
    EXPECT_FALSE(reader->next()) << test.name;  // stays at the end
    EXPECT_LE(reader->bytesRead(), test.bytes.size()) << test.name;
  }
}

TEST(AmrFileTest, RandomBytesAfterTheMagicGiveOnlyFramesInsideTheData) {
  // A fixed seed repeats the same 500 inputs on every run, so a failure can be reproduced.
  std::mt19937 random(25);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::uint8_t> bytes(kAmrMagic.begin(), kAmrMagic.end());
    // From 0 to 199 bytes, so a file of nothing but the magic line can occur too.
    const std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(random()));
    }
    auto reader = AmrReader::open(bytes);
    ASSERT_TRUE(reader);
    // The frames, laid end to end, are the data after the magic line up to
    // where the last whole frame ends.
    std::vector<std::uint8_t> joined(kAmrMagic.begin(), kAmrMagic.end());
    while (auto frame = reader->next()) {
      ASSERT_EQ(frame->size(), 1 + amrSpeechBytes((*frame)[0]));
      joined.insert(joined.end(), frame->begin(), frame->end());
      ASSERT_LE(joined.size(), bytes.size());
    }
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), bytes.begin()));
    // What is left is shorter than the frame its first byte announces.
    if (joined.size() < bytes.size()) {
      // Shows that the reader did not stop early: with a 0x04 left at the front, at most 12 bytes
      // may remain, because 13 would have been a whole frame.
      EXPECT_GT(1 + amrSpeechBytes(bytes[joined.size()]), bytes.size() - joined.size());
    }
    ASSERT_LE(reader->bytesRead(), bytes.size());
  }
}

}  // namespace
}  // namespace corvane::plugins
