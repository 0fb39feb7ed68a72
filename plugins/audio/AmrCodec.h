#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::plugins {

// Samples of one AMR-NB frame: 20 ms at 8000 Hz, 16-bit mono.
inline constexpr std::size_t kAmrFrameSamples = 160;
using AmrSamples = std::array<std::int16_t, kAmrFrameSamples>;

// Doubles a microphone sample for recording, clamped to the 16-bit range
// so that loud input saturates instead of being left at half level.
std::int16_t amplifyForRecording(std::int16_t sample);

// Encodes 20 ms frames in the 4.75 kbit/s mode, without discontinuous
// transmission. One encoder per recording.
class AmrEncoder {
 public:
  AmrEncoder();
  ~AmrEncoder();
  AmrEncoder(const AmrEncoder&) = delete;
  AmrEncoder& operator=(const AmrEncoder&) = delete;

  // The encoded frame, header byte included.
  std::vector<std::uint8_t> encode(const AmrSamples& samples);

 private:
  void* state_;
};

// Decodes frames back to 160 samples. One decoder per playback.
class AmrDecoder {
 public:
  AmrDecoder();
  ~AmrDecoder();
  AmrDecoder(const AmrDecoder&) = delete;
  AmrDecoder& operator=(const AmrDecoder&) = delete;

  // `frame` is a whole frame as AmrReader gives it.
  AmrSamples decode(std::span<const std::uint8_t> frame);

 private:
  void* state_;
};

}  // namespace corvane::plugins
