/*
 * Chooses file names that nothing occupies yet, either numbered ones that continue from a counter
 * file in the same folder or a stem with a suffix. Claiming a number moves the counter on and
 * returns a path, but does not create the file. moveWithoutReplacing covers the time between
 * choosing a name and using it, since it fails if something has appeared there meanwhile.
 */
#include "plugins/camera/NumberedFiles.h"

#include <fcntl.h>
#include <stdio.h>

#include <charconv>
#include <cstdio>
#include <system_error>

#include "base/AtomicFile.h"

namespace corvane::media {
namespace {

constexpr int kNumbers = 10000;

// The number the counter's text says comes next.
int numberAfter(const std::optional<std::string>& counter) {
  if (!counter) {
    return 0;
  }
  const std::string& text = *counter;
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) {
    return 1;
  }
  int last = 0;
  auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), last);
  // from_chars reports an error both for text such as "abc" and for a number too large for int;
  // "41x" still reads as 41.
  if (error != std::errc()) {
    return 1;
  }
  (void)end;
  // 41 gives 42, while 9999 and negative numbers give 0.
  return last >= 0 && last < kNumbers - 1 ? last + 1 : 0;
}

}  // namespace

std::string numberedFileName(const NumberedKind& kind, int number) {
  if (number < 0 || number >= kNumbers) {
    number = 0;
  }
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", number);
  return std::string(kind.prefix) + digits + "." + kind.extension;
}

std::optional<std::filesystem::path> claimNumberedFile(const std::filesystem::path& folder,
                                                       const NumberedKind& kind, std::string& why) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) {
    why = "cannot make the folder " + folder.string();
    return std::nullopt;
  }
  const std::filesystem::path counter = folder / kind.counterFile;
  // A counter that exists but cannot be read is treated like a blank one, so numbering starts at
  // 1.
  const int first = std::filesystem::exists(counter, error)
                        ? numberAfter(base::readWholeFile(counter).value_or(std::string()))
                        : 0;
  for (int step = 0; step < kNumbers; ++step) {
    // The search wraps round once: from 9998 it tries 9998, 9999, 0, 1 and so on.
    const int number = (first + step) % kNumbers;
    std::filesystem::path candidate = folder / numberedFileName(kind, number);
    // symlink_status looks at the link itself, so a dangling link also counts as a taken name.
    if (std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) {
      continue;
    }
    // Stores the number really claimed: with 41 in the counter and IMG0042.JPG present, 43 is
    // written.
    if (!base::writeFileAtomically(counter, std::to_string(number))) {
      why = "cannot write the counter " + counter.string();
      return std::nullopt;
    }
    return candidate;
  }
  why = "all " + std::to_string(kNumbers) + " names are taken in " + folder.string();
  return std::nullopt;
}

std::filesystem::path freeFileName(const std::filesystem::path& folder, const std::string& stem,
                                   const std::string& extension) {
  std::error_code error;
  std::filesystem::path candidate = folder / (stem + extension);
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(candidate, error)); ++n) {
    candidate = folder / (stem + "_" + std::to_string(n) + extension);
  }
  return candidate;
}

bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The kernel checks and renames in one step, so no file can slip in between. The result is also
  // false for other failures, such as paths on different file systems.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace corvane::media
