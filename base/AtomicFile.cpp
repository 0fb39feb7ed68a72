/*
 * Replaces files whole, reads them whole and clears up after interrupted writes. A write goes to a
 * uniquely named file in the target's own folder, which lets the final rename swap it in as one
 * step. removeAtomicLeftovers recognises such files by name, so kTemporaryMark and the suffix
 * length must match what the writer produces.
 */
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace corvane::base {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
// mkstemp replaces the six "X" of its template.
constexpr std::size_t kTemporarySuffixLength = 6;

bool isTemporaryName(const std::string& name) {
  // At least one character must precede the mark: "a.tmp-Ab12Cd" has 12, just over 5 + 6, and its
  // mark starts at 1.
  if (name.size() <= kTemporaryMark.size() + kTemporarySuffixLength) {
    return false;
  }
  const std::size_t mark = name.size() - kTemporarySuffixLength - kTemporaryMark.size();
  if (name.compare(mark, kTemporaryMark.size(), kTemporaryMark) != 0) {
    return false;
  }
  return std::all_of(name.end() - kTemporarySuffixLength, name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::string_view contents) {
  std::string temp = target.string() + std::string(kTemporaryMark) + "XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return false;
  }
  const char* data = contents.data();
  size_t left = contents.size();
  bool ok = true;
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      ok = false;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // mkstemp gives access to the owner alone, hence the wider mode. fsync must precede the rename,
  // or a crash could leave the target's name on incomplete data.
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok && std::rename(temp.c_str(), target.c_str()) == 0) {
    return true;
  }
  ::unlink(temp.c_str());
  return false;
}

int removeAtomicLeftovers(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    // A separate error code keeps one unreadable entry from ending the loop. is_regular_file
    // follows links, hence the extra symlink test.
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || it->is_symlink(entryError) ||
        !isTemporaryName(it->path().filename().string())) {
      continue;
    }
    if (std::filesystem::remove(it->path(), entryError)) {
      ++removed;
    }
  }
  return removed;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) {
    return std::nullopt;
  }
  return std::move(out).str();
}

}  // namespace corvane::base
