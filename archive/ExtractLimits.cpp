/*
 * Works out how many bytes an extraction may write, from a fixed limit and the free disk space.
 */
#include "archive/ExtractLimits.h"

#include <sys/statvfs.h>

#include <algorithm>

namespace corvane {

std::optional<std::uint64_t> freeSpaceAt(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::uint64_t ExtractLimits::budgetFor(const std::filesystem::path& destination) const {
  const std::optional<std::uint64_t> free = freeSpace ? freeSpace(destination) : std::nullopt;
  if (!free) {
    return maxBytes;
  }
  // With a 64 MiB margin, 100 MiB free leaves 36; 50 MiB free gives 0, where a plain unsigned
  // subtraction would wrap.
  const std::uint64_t usable = *free > keepFreeBytes ? *free - keepFreeBytes : 0;
  return std::min(maxBytes, usable);
}

}  // namespace corvane
