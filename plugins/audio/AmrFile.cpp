/*
 * Splits AMR data into frames for playback and writes frames out for recording. Reader and writer
 * both size a frame by amrSpeechBytes(), so they agree on where one frame ends and the next
 * begins. A reader comes from open() or openFile() and a writer from create(), which deal with the
 * magic line before any frame is touched.
 */
#include "plugins/audio/AmrFile.h"

#include <array>
#include <iterator>

namespace corvane::plugins {

std::size_t amrSpeechBytes(std::uint8_t header) {
  static constexpr std::array<std::uint8_t, 16> kSpeechBytes = {12, 13, 15, 17, 19, 20, 26, 31,
                                                                5,  6,  5,  5,  0,  0,  0,  0};
  // Header 0x3C gives (0x3C >> 3) & 0x0F = 7, so 31 speech bytes and a frame of 32; the mask keeps
  // the index within the 16 entries.
  return kSpeechBytes[(header >> 3) & 0x0F];
}

AmrReader::AmrReader(std::vector<std::uint8_t> bytes)
    : bytes_(std::move(bytes)), offset_(kAmrMagic.size()) {}

std::optional<AmrReader> AmrReader::open(std::vector<std::uint8_t> bytes) {
  if (bytes.size() < kAmrMagic.size() ||
      !std::equal(kAmrMagic.begin(), kAmrMagic.end(), bytes.begin())) {
    return std::nullopt;
  }
  return AmrReader(std::move(bytes));
}

std::optional<AmrReader> AmrReader::openFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return open(std::move(bytes));
}

std::optional<std::span<const std::uint8_t>> AmrReader::next() {
  if (offset_ >= bytes_.size()) {
    return std::nullopt;
  }
  const std::size_t length = 1 + amrSpeechBytes(bytes_[offset_]);
  if (length > bytes_.size() - offset_) {
    // Skipping the rest makes later calls end here too and lets bytesRead() reach size().
    offset_ = bytes_.size();
    return std::nullopt;
  }
  // The span points into bytes_, so it must not outlive the reader.
  std::span<const std::uint8_t> frame(bytes_.data() + offset_, length);
  offset_ += length;
  return frame;
}

std::optional<AmrWriter> AmrWriter::create(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    return std::nullopt;
  }
  out.write(kAmrMagic.data(), static_cast<std::streamsize>(kAmrMagic.size()));
  if (!out) {
    return std::nullopt;
  }
  return AmrWriter(std::move(out));
}

bool AmrWriter::append(std::span<const std::uint8_t> frame) {
  // The empty test has to come first, because the length check reads frame[0].
  if (frame.empty() || frame.size() != 1 + amrSpeechBytes(frame[0]) || !out_.is_open()) {
    return false;
  }
  out_.write(reinterpret_cast<const char*>(frame.data()),
             static_cast<std::streamsize>(frame.size()));
  if (!out_) {
    return false;
  }
  ++frames_;
  return true;
}

bool AmrWriter::close() {
  if (!out_.is_open()) {
    return false;
  }
  out_.flush();
  const bool written = static_cast<bool>(out_);
  out_.close();
  return written && !out_.fail();
}

}  // namespace corvane::plugins
