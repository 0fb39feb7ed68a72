#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corvane::plugins {

// AMR-NB single-channel storage: the magic line, then frames of one header
// byte (frame type in bits 3-6) and the speech bytes that type carries.
inline constexpr std::string_view kAmrMagic = "#!AMR\n";

// Speech bytes after the header byte for each of the sixteen frame types
// (8 is comfort noise, 9-11 the comfort noise of other codecs, 12-14
// unused, 15 no data).
std::size_t amrSpeechBytes(std::uint8_t header);

// Reads the frames of an AMR file held in memory. Every frame is checked
// against the end of the data: a truncated last frame ends the reading
// instead of reaching past it.
class AmrReader {
 public:
  // Absent when the data does not begin with the magic line.
  static std::optional<AmrReader> open(std::vector<std::uint8_t> bytes);
  static std::optional<AmrReader> openFile(const std::filesystem::path& path);

  // The next whole frame, header byte included; absent at the end of the
  // data or when the rest is shorter than the frame its header announces.
  std::optional<std::span<const std::uint8_t>> next();
  // Bytes of the file consumed so far, the magic line included.
  std::size_t bytesRead() const { return offset_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  explicit AmrReader(std::vector<std::uint8_t> bytes);

  std::vector<std::uint8_t> bytes_;
  std::size_t offset_;
};

// Writes an AMR file: the magic line when created (an existing file is
// replaced), then whole frames.
class AmrWriter {
 public:
  // Absent when the file cannot be created.
  static std::optional<AmrWriter> create(const std::filesystem::path& path);

  // Appends one frame; false, writing nothing, when its length does not
  // match its header or the file cannot be written.
  bool append(std::span<const std::uint8_t> frame);
  std::size_t frames() const { return frames_; }
  // Flushes and closes; false when the data did not reach the file.
  bool close();

 private:
  explicit AmrWriter(std::ofstream out) : out_(std::move(out)) {}

  std::ofstream out_;
  std::size_t frames_ = 0;
};

}  // namespace corvane::plugins
