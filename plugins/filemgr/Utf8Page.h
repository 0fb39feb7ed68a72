#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::filemgr {

class FileHandle;

// One page of a UTF-8 text file, as the page-wise reader reads it.
struct Utf8Page {
  // The page's bytes (valid UTF-8, never empty); absent when no read decoded.
  std::optional<std::string> bytes;
  // The offset just past the page; the starting offset when no read decoded.
  std::int64_t endOffset = 0;
  // Bytes returned by the last read made, successful or not.
  std::int64_t lastReadLength = 0;
};

// Reads about `length` bytes from `offset`, adjusted so that the page
// decodes as UTF-8. Three tries, each with at most six variants: shorten the
// end; move the start back; move the start back and widen. An empty read
// never counts as a page: it would decode, yet leave the reader where it
// was, so a length shorter than one character would stall it for good.
Utf8Page readUtf8Page(const FileHandle& file, std::int64_t offset, std::int64_t length);

}  // namespace corvane::filemgr
