#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::filemgr {

// An open file, closed when the handle goes. Every read, write and seek of
// the file manager opens one afresh and drops it before returning, so no
// file stays open between calls from the page.
class FileHandle {
 public:
  // Absent when the file cannot be opened. Opening for writing never
  // creates the file.
  static std::optional<FileHandle> openForReading(const std::string& path);
  static std::optional<FileHandle> openForWriting(const std::string& path);

  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  // Up to `count` bytes from `position` (fewer at the end of the file).
  // Never asks for more memory than the file has bytes left. Absent on a
  // read error, for example when the path is a folder.
  std::optional<std::string> readAt(std::int64_t position, std::int64_t count) const;
  // Everything from `position` to the end of the file.
  std::optional<std::string> readToEnd(std::int64_t position) const;
  // Current size in bytes; -1 when it cannot be read or the handle is a
  // folder.
  std::int64_t size() const;

  bool seek(std::int64_t position);
  bool seekToEnd();
  bool truncate();
  // Writes all of `data` at the current position.
  bool writeAll(std::string_view data);

 private:
  explicit FileHandle(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace corvane::filemgr
