#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class EUExFileMgr;

// One file or folder the page opened under an opId. It holds no open file:
// every read, write and seek opens the file afresh and closes it again. The
// reader position (`offset`, `OS_offset`, `currentLength`) survives between
// calls.
class EUExFile {
 public:
  enum Type : std::int32_t { kFile = 0, kFolder = 1 };

  EUExFile() = default;
  EUExFile(const EUExFile&) = delete;
  EUExFile& operator=(const EUExFile&) = delete;

  // Opens or creates the item at the absolute `path` as `type` with the
  // page's `mode`; false when the open fails (the object is then unused).
  bool initWithFileType(std::int32_t type, const std::string& path, int mode, EUExFileMgr* owner);

  // Whole file (any negative length, or one not smaller than the size) or
  // its first `length` bytes. Absent when the file cannot be read or the
  // bytes are not UTF-8.
  std::optional<std::string> readFile(std::int32_t length) const;
  // Appends when `mode` is "1" after trimming white space, else replaces the
  // content. Never creates the file; false when it cannot be written.
  bool writeFile(std::string_view mode, std::string_view text) const;
  // The page's seeks position a handle of their own; later reads start at
  // the beginning and writes truncate or append regardless.
  void seekFile(std::int32_t position) const;
  void seekBeginOfFile() const;
  void seekEndOfFile() const;
  std::int32_t getFileSize() const;

  // The page-wise reader. Each answers the page text (line feeds shown as
  // "<br/>&nbsp;&nbsp;"), or nothing when there is no page to show.
  std::optional<std::string> readNext(std::int32_t length);
  std::optional<std::string> readPre(std::int32_t length);
  std::optional<std::string> readPercent(std::int32_t percentage, std::int32_t length);

  // The path of `path` below the documents folder or, failing that, below
  // the application bundle, beginning with "/"; the whole path when it is
  // in neither.
  static std::string fileUrlOf(const std::string& path);

  EUExFileMgr* euexObj = nullptr;  // borrowed: the manager that keeps this file
  std::int32_t fileType = kFile;
  std::string appFilePath;
  // False for a file the page may only read (the bundle, the main widget).
  bool writable = false;
  std::string fileUrl;
  // Offset just past the last page read, as reported to the page.
  std::int64_t OS_offset = 0;
  // Working reader offset: where the next page starts.
  std::int32_t offset = 0;
  // Byte length of the last page read.
  std::int64_t currentLength = 0;

 private:
  enum class ReadDirection { kNext, kPercent };
  // Steps 3 onwards of a page read, from the current `offset`.
  std::optional<std::string> readPageAtOffset(std::int32_t length, std::int64_t size,
                                              ReadDirection direction);
};

}  // namespace corvane
