/*
 * Pins down the AMR speech codec through its public calls: the doubling applied to recorded
 * samples, a tone sent through encoder and decoder, and decoding of cut-off frames. Encoder and
 * decoder carry state from one frame to the next, so the tone runs through a single pair in order.
 * Loudness is compared rather than samples, since the codec is lossy and delays its output.
 */
#include "plugins/audio/AmrCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "plugins/audio/AmrFile.h"

namespace corvane::plugins {
namespace {

TEST(AmrCodecTest, RecordingDoublesSamplesAndClampsLoudOnes) {
  struct Case {
    std::int16_t in;
    std::int16_t out;
  };
  // The limits sit at half the 16-bit range: 16383 doubles to 32766 and fits, 16384 would give
  // 32768 and is held at 32767, while -16384 gives exactly -32768.
  const Case cases[] = {
      {0, 0},           {100, 200},       {-100, -200},     {16382, 32764},
      {16383, 32766},   {-16384, -32768}, {16384, 32767},   {20000, 32767},
      {-20000, -32768}, {32767, 32767},   {-32768, -32768},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(amplifyForRecording(test.in), test.out) << test.in;
  }
}

// Needs from below samples.size(), or the mean divides by zero.
double rms(const std::vector<std::int16_t>& samples, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i < samples.size(); ++i) {
    sum += static_cast<double>(samples[i]) * samples[i];
  }
  return std::sqrt(sum / static_cast<double>(samples.size() - from));
}

TEST(AmrCodecTest, SpeechEncodedAt475IsThirteenByteFramesThatDecodeToTheSameLevel) {
  AmrEncoder encoder;
  AmrDecoder decoder;
  std::vector<std::int16_t> in;
  std::vector<std::int16_t> out;
  for (int frame = 0; frame < 50; ++frame) {  // one second
    AmrSamples samples{};
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Time comes from all samples so far, which keeps the sine unbroken across frame borders.
      const double t = static_cast<double>(in.size()) / 8000.0;
      samples[i] = static_cast<std::int16_t>(6000 * std::sin(2 * std::numbers::pi * 440 * t));
      in.push_back(samples[i]);
    }
    const auto encoded = encoder.encode(samples);
    ASSERT_EQ(encoded.size(), 13u);
    ASSERT_EQ((encoded[0] >> 3) & 0x0F, 0);  // mode 4.75 kbit/s
    const auto decoded = decoder.decode(encoded);
    out.insert(out.end(), decoded.begin(), decoded.end());
  }
  // Past the codec's start-up, the level of the tone comes back.
  const double original = rms(in, 1600);
  // Skips ten frames of 160 samples, 0.2 s.
  const double decoded = rms(out, 1600);
  EXPECT_GT(decoded, original * 0.5);
  EXPECT_LT(decoded, original * 1.5);

  // A fresh pair, so nothing of the tone lingers in the silence.
  AmrDecoder quiet;
  AmrEncoder silentEncoder;
  std::vector<std::int16_t> silence;
  for (int frame = 0; frame < 20; ++frame) {
    const auto quietFrame = quiet.decode(silentEncoder.encode(AmrSamples{}));
    silence.insert(silence.end(), quietFrame.begin(), quietFrame.end());
  }
  EXPECT_LT(rms(silence, 0), 50.0);
}

TEST(AmrCodecTest, AFrameShorterThanItsHeaderSaysDecodesAsIfTheRestWereZero) {
  // The decoder reads what the header announces; a short frame must not
  // make it read past the bytes given (the address checker would see it).
  for (std::uint8_t type = 0; type < 8; ++type) {
    // The type sits in bits 3 to 6, so type 7 gives 0x3C.
    const std::uint8_t header = static_cast<std::uint8_t>((type << 3) | 0x04);
    std::vector<std::uint8_t> whole(1 + amrSpeechBytes(header), 0);
    whole[0] = header;
    AmrDecoder fromShort;
    AmrDecoder fromWhole;
    EXPECT_EQ(fromShort.decode(std::vector<std::uint8_t>{header}), fromWhole.decode(whole))
        << int(type);
  }
}

}  // namespace
}  // namespace corvane::plugins
