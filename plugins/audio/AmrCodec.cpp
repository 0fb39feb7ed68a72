#include "plugins/audio/AmrCodec.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <algorithm>

namespace corvane::plugins {

namespace {

// The longest frame any frame type has, header byte included.
constexpr std::size_t kLongestFrame = 32;

}  // namespace

std::int16_t amplifyForRecording(std::int16_t sample) {
  return static_cast<std::int16_t>(std::clamp(2 * static_cast<int>(sample), -32768, 32767));
}

AmrEncoder::AmrEncoder() : state_(Encoder_Interface_init(0)) {}

AmrEncoder::~AmrEncoder() {
  Encoder_Interface_exit(state_);
}

std::vector<std::uint8_t> AmrEncoder::encode(const AmrSamples& samples) {
  std::vector<std::uint8_t> out(kLongestFrame);
  const int length = Encoder_Interface_Encode(state_, MR475, samples.data(), out.data(), 0);
  out.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return out;
}

AmrDecoder::AmrDecoder() : state_(Decoder_Interface_init()) {}

AmrDecoder::~AmrDecoder() {
  Decoder_Interface_exit(state_);
}

AmrSamples AmrDecoder::decode(std::span<const std::uint8_t> frame) {
  AmrSamples samples{};
  // The decoder reads as many bytes as the header announces; a copy of the
  // longest frame's size keeps it inside the buffer whatever the header says.
  std::array<std::uint8_t, kLongestFrame> padded{};
  std::copy_n(frame.begin(), std::min(frame.size(), padded.size()), padded.begin());
  Decoder_Interface_Decode(state_, padded.data(), samples.data(), 0);
  return samples;
}

}  // namespace corvane::plugins
