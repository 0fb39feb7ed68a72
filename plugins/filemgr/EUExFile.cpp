/*
 * Opens one file or folder and reads or writes it, keeping only its path and a reader position
 * between calls. Setup records the path and checks or creates the item. The page-wise reads share
 * `offset`, `currentLength` and `OS_offset`: each works out a start, and readPageAtOffset reads
 * from there and moves the position on, so one call's result depends on the call before. Whole
 * reads, writes and seeks leave that position alone.
 */
#include "plugins/filemgr/EUExFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

#include "base/Utf8.h"
#include "plugins/filemgr/File.h"
#include "plugins/filemgr/FileHandle.h"
#include "plugins/filemgr/Utf8Page.h"

namespace corvane {

using filemgr::FileHandle;

namespace {

constexpr std::string_view kDocumentsMark = "Documents";
constexpr std::string_view kBundleMark = ".app";
constexpr std::string_view kLineBreakShown = "<br/>&nbsp;&nbsp;";
// Pages shorter than this cannot hold every character the reader may meet.
constexpr std::int32_t kShortestPage = 3;

std::int32_t clampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string_view trimmed(std::string_view text) {
  // The cast is needed because std::isspace is undefined for negative char values, which the bytes
  // of non-ASCII text can be.
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Going byte by byte cannot split a character, since in UTF-8 the byte 0x0A never occurs inside a
// longer sequence.
std::string withLineBreaksShown(const std::string& bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (char c : bytes) {
    if (c == '\n') {
      shown += kLineBreakShown;
    } else {
      shown += c;
    }
  }
  return shown;
}

bool openFileByMode(const std::string& path, int mode) {
  switch (mode) {
    case 1:
    case 8:
      return File::fileIsExist(path);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
      // An existing file has to be accepted before createFile is reached, since that call would
      // empty it.
      if (File::fileIsExist(path)) {
        return true;
      }
      const std::string parent = std::filesystem::path(path).parent_path().string();
      if (!parent.empty() && !File::fileIsExist(parent) && !File::createDir(parent)) {
        return false;
      }
      return File::createFile(path);
    }
    default:
      return false;
  }
}

}  // namespace

// The documents mark is tried first and wins when both occur: "/x/Shop.app/Documents/a.txt" gives
// "/a.txt", while "/x/Shop.app/www/a.txt" gives "/www/a.txt".
std::string EUExFile::fileUrlOf(const std::string& path) {
  for (std::string_view mark : {kDocumentsMark, kBundleMark}) {
    const size_t at = path.find(mark);
    if (at != std::string::npos) {
      return path.substr(at + mark.size());
    }
  }
  return path;
}

bool EUExFile::initWithFileType(std::int32_t type, const std::string& path, int mode,
                                EUExFileMgr* owner) {
  fileType = type;
  euexObj = owner;
  appFilePath = path;
  fileUrl = fileUrlOf(path);
  if (mode == 2 && path.find(kDocumentsMark) == std::string::npos) {
    return false;
  }
  if (fileType == kFolder) {
    return File::fileIsExist(path) || File::createDir(path);
  }
  return openFileByMode(path, mode);
}

std::optional<std::string> EUExFile::readFile(std::int32_t length) const {
  std::optional<FileHandle> file = FileHandle::openForReading(appFilePath);
  if (!file) {
    return std::nullopt;
  }
  const std::int64_t size = file->size();
  // A length that ends inside a multi-byte character fails the check below, so asking for 1 byte
  // of a file that starts with a two-byte letter gives nothing.
  std::optional<std::string> bytes =
      (length < 0 || length >= size) ? file->readToEnd(0) : file->readAt(0, length);
  if (!bytes || !base::isValidUtf8(*bytes)) {
    return std::nullopt;
  }
  return bytes;
}

bool EUExFile::writeFile(std::string_view mode, std::string_view text) const {
  if (!writable) {
    return false;
  }
  std::optional<FileHandle> file = FileHandle::openForWriting(appFilePath);
  if (!file) {
    return false;
  }
  // Text is written only once the handle stands at the end or the file has been emptied; otherwise
  // it could land over old content.
  const bool positioned = trimmed(mode) == "1" ? file->seekToEnd() : file->truncate();
  return positioned && file->writeAll(text);
}

void EUExFile::seekFile(std::int32_t position) const {
  if (std::optional<FileHandle> file = FileHandle::openForReading(appFilePath)) {
    file->seek(position);
  }
}

void EUExFile::seekBeginOfFile() const {
  seekFile(0);
}

void EUExFile::seekEndOfFile() const {
  if (std::optional<FileHandle> file = FileHandle::openForReading(appFilePath)) {
    file->seekToEnd();
  }
}

std::int32_t EUExFile::getFileSize() const {
  return File::getFileLength(appFilePath);
}

std::optional<std::string> EUExFile::readNext(std::int32_t length) {
  if (length < kShortestPage) {
    return std::nullopt;
  }
  return readPageAtOffset(length, File::getFileLength(appFilePath), ReadDirection::kNext);
}

std::optional<std::string> EUExFile::readPre(std::int32_t length) {
  if (length < kShortestPage) {
    return std::nullopt;
  }
  if (offset == 0) {
    OS_offset = 0;
    return std::nullopt;
  }
  // Back to the start of the page before the one last shown.
  offset = clampToInt32(static_cast<std::int64_t>(offset) - length - currentLength);
  return readPageAtOffset(length, File::getFileLength(appFilePath), ReadDirection::kNext);
}

std::optional<std::string> EUExFile::readPercent(std::int32_t percentage, std::int32_t length) {
  if (length < kShortestPage) {
    return std::nullopt;
  }
  const std::int64_t size = File::getFileLength(appFilePath);
  // Wide arithmetic: the product overflows 32 bits for files above 21 MB.
  offset = clampToInt32(static_cast<std::int64_t>(percentage) * size / 100);
  OS_offset = offset;
  return readPageAtOffset(length, size, ReadDirection::kPercent);
}

std::optional<std::string> EUExFile::readPageAtOffset(std::int32_t length, std::int64_t size,
                                                      ReadDirection direction) {
  if (size == 0 || offset >= size) {
    return std::nullopt;
  }
  // A jump to the very end still shows the last few bytes.
  if (direction == ReadDirection::kPercent && size - offset <= kShortestPage) {
    // For 200 bytes at 99 percent, the start 198 leaves 2 bytes, so it moves back to 197. A file
    // under 3 bytes goes negative here and is raised to 0 below.
    offset = clampToInt32(size - kShortestPage);
  }
  offset = std::max(offset, 0);

  std::optional<FileHandle> file = FileHandle::openForReading(appFilePath);
  if (!file) {
    // No page was read, so the next readPre steps back by its length alone.
    currentLength = 0;
    OS_offset = offset;
    return std::nullopt;
  }
  filemgr::Utf8Page page = filemgr::readUtf8Page(*file, offset, length);
  // The position is updated even when the page carries no text. It counts file bytes, not the
  // longer text with line feeds expanded, which keeps readPre's subtraction right.
  offset = clampToInt32(page.endOffset);
  currentLength = page.lastReadLength;
  OS_offset = offset;
  if (!page.bytes) {
    return std::nullopt;
  }
  return withLineBreaksShown(*page.bytes);
}

}  // namespace corvane
