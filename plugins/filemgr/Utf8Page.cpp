#include "plugins/filemgr/Utf8Page.h"

#include <algorithm>

#include "base/Utf8.h"
#include "plugins/filemgr/FileHandle.h"

namespace corvane::filemgr {

namespace {

constexpr int kVariants = 6;

// One read of the page search; true when its bytes make a page.
bool tryRead(const FileHandle& file, std::int64_t start, std::int64_t count, Utf8Page& page) {
  if (count <= 0) {
    return false;
  }
  std::optional<std::string> bytes = file.readAt(start, count);
  page.lastReadLength = bytes ? static_cast<std::int64_t>(bytes->size()) : 0;
  if (!bytes || bytes->empty() || !base::isValidUtf8(*bytes)) {
    return false;
  }
  page.endOffset = start + static_cast<std::int64_t>(bytes->size());
  page.bytes = std::move(*bytes);
  return true;
}

}  // namespace

Utf8Page readUtf8Page(const FileHandle& file, std::int64_t offset, std::int64_t length) {
  Utf8Page page;
  page.endOffset = offset;

  // The end may cut a character: drop up to five bytes from it.
  for (int i = 0; i < kVariants; ++i) {
    if (tryRead(file, offset, length - i, page)) {
      return page;
    }
  }
  // The start may sit inside a character: step back one byte at a time.
  for (int j = 0; j < kVariants; ++j) {
    const std::int64_t start = offset - 1 - j;
    if (start < 0) {
      break;
    }
    if (tryRead(file, start, length, page)) {
      return page;
    }
  }
  // Both ends may be cut: step back and widen the read at each step.
  std::int64_t start = offset;
  std::int64_t widened = length;
  for (int j = 0; j < kVariants; ++j) {
    start = std::max<std::int64_t>(start - 1, 0);
    for (int k = 0; k < kVariants; ++k) {
      if (tryRead(file, start, widened + k + 1, page)) {
        return page;
      }
    }
    widened += kVariants;
  }
  page.endOffset = offset;
  return page;
}

}  // namespace corvane::filemgr
