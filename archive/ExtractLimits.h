#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace corvane {

inline constexpr std::uint64_t kMebibyte = 1024 * 1024;
// The default most an archive may expand to, in MiB; the bundle's
// information file may set another ("unzip_limit_mb").
inline constexpr std::uint64_t kDefaultUnzipLimitMb = 1024;
// Room an extraction always leaves free on the destination's file system,
// so that the registry, settings and logs can still be written afterwards.
inline constexpr std::uint64_t kDefaultKeepFreeBytes = 64 * kMebibyte;

// Free bytes for an unprivileged writer on the file system holding `path`;
// absent when the system cannot tell.
std::optional<std::uint64_t> freeSpaceAt(const std::filesystem::path& path);

// How much an extraction may write. A small archive can expand to any
// size (a "zip bomb"), so every extraction runs within a budget: the
// smaller of a fixed limit and the free space less a margin.
struct ExtractLimits {
  std::uint64_t maxBytes = kDefaultUnzipLimitMb * kMebibyte;
  std::uint64_t keepFreeBytes = kDefaultKeepFreeBytes;
  // Replaceable so that tests can play a nearly full disk.
  std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> freeSpace = freeSpaceAt;

  // The bytes of file data an extraction into `destination` may write.
  std::uint64_t budgetFor(const std::filesystem::path& destination) const;
};

}  // namespace corvane
