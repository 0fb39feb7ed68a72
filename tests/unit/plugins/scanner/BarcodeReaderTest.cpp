/*
 * Checks that pictures of barcodes are read with the right text and type, and that frames without
 * a readable code give nothing. The picture tests draw a code with qrencode or zint into a
 * temporary folder and play it through a real GStreamer pipeline, whose frames go to the reader
 * while the GLib main context runs. The remaining tests need no pipeline: they hand frames
 * straight to the reader or check the JSON text built from a result.
 */
#include "plugins/scanner/BarcodeReader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/gst/GstMediaPipelines.h"
#include "support/GlibLoop.h"
#include "support/TempDir.h"

namespace corvane::plugins {
namespace {

namespace fs = std::filesystem;
using corvane::testing::runGlibUntil;

// Runs a command whose arguments are files of the test's own folder.
bool run(const std::string& command) {
  // The command goes through the shell, so redirections work. A missing tool gives a non-zero
  // status and stops the calling test at its ASSERT.
  return std::system(command.c_str()) == 0;
}

// Reads the still at `picture` as the camera would deliver it, until a code
// is found or the frames run out.
std::optional<ScannedCode> scan(const fs::path& picture) {
  platform::gst::GstMediaPipelines pipelines;
  BarcodeReader reader;
  std::optional<ScannedCode> found;
  bool over = false;
  platform::MediaEvents events;
  events.onFrame = [&](platform::MediaFrame frame) {
    // The first result is kept and later frames are not read.
    if (!found) {
      found = reader.read(frame);
    }
  };
  events.onEnd = [&] { over = true; };
  events.onError = [&](const std::string& why) {
    ADD_FAILURE() << why;
    over = true;
  };
  std::string why;
  // The callbacks refer to the locals above. `pipeline` is declared after them and so is destroyed
  // before them.
  auto pipeline =
      pipelines.start(BarcodeReader::pipelineFor("filesrc location=\"" + picture.string() +
                                                 "\" ! decodebin ! imagefreeze num-buffers=3"),
                      std::move(events), why);
  EXPECT_NE(pipeline, nullptr) << why;
  if (pipeline) {
    // The still is repeated for three frames and then ends, so a picture without a readable code
    // finishes through `over`.
    EXPECT_TRUE(runGlibUntil([&] { return found.has_value() || over; }));
  }
  return found;
}

class BarcodeReaderTest : public ::testing::Test {
 protected:
  testing::TempDir folder;
};

TEST_F(BarcodeReaderTest, AQrCodeArrivesWithItsTextUnchanged) {
  // Quotes, a backslash and Chinese text, passed to qrencode through a file.
  const std::string text = "it's \"quoted\" \\ back 扫描二维码";
  std::ofstream(folder / "text.txt", std::ios::binary) << text;
  const fs::path picture = folder / "qr.png";
  ASSERT_TRUE(run("qrencode -8 -s 6 -m 4 -o '" + picture.string() + "' < '" +
                  (folder / "text.txt").string() + "'"));
  auto code = scan(picture);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->code, text);
  EXPECT_EQ(code->type, "QR-Code");
}

TEST_F(BarcodeReaderTest, AnEan13IsReadAndInterleaved2Of5IsNot) {
  const fs::path ean = folder / "ean.png";
  // zint gets 12 digits and adds the check digit: 17 + 3 × 22 = 83, so 7 fills up to 90.
  ASSERT_TRUE(run("zint -b EANX --scale=3 --whitesp=12 -d 590123412345 -o '" + ean.string() +
                  "' >/dev/null"));
  auto code = scan(ean);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->code, "5901234123457");
  EXPECT_EQ(code->type, "EAN-13");

  const fs::path itf = folder / "itf.png";
  ASSERT_TRUE(run("zint -b C25INTER --scale=3 --whitesp=12 -d 12345670 -o '" + itf.string() +
                  "' >/dev/null"));
  // The pipeline reports its own failures, so an empty result here means that the picture was
  // played and not read.
  EXPECT_FALSE(scan(itf));
}

TEST(BarcodeReaderFrameTest, FramesThatAreNoWholeGreyPictureReadNothing) {
  BarcodeReader reader;
  // Besides the short ones there are two of full size without a code: a white one, and a black one
  // of 63 rows of 64 bytes.
  const platform::MediaFrame frames[] = {
      {std::vector<std::uint8_t>(10, 0), 0, 0},
      {std::vector<std::uint8_t>(10, 0), 4, 4},  // shorter than 4 × 4
      {std::vector<std::uint8_t>(64 * 64, 255), 64, 64},
      {std::vector<std::uint8_t>(64 * 63, 0), 63, 63},  // rows padded to four bytes
  };
  for (const auto& frame : frames) {
    EXPECT_FALSE(reader.read(frame)) << frame.width << "x" << frame.height;
  }
}

TEST(BarcodeReaderFrameTest, TheAnswerIsOneJsonObjectWithCodeAndType) {
  // Quotes and backslashes are escaped for JSON; the apostrophe stays as it is.
  EXPECT_EQ(scannedCodeJson({"a'b\"c\\d", "QR-Code"}), R"({"code":"a'b\"c\\d","type":"QR-Code"})");
  EXPECT_EQ(scannedCodeJson({"123", ""}), R"({"code":"123","type":""})");
}

}  // namespace
}  // namespace corvane::plugins
