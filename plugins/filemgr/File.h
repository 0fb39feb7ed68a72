#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace corvane {

// Static helpers over the file system, shared by the file manager and the
// network plugins. All paths are absolute; none of them throws.
class File {
 public:
  File() = delete;

  // True when anything (file or folder) exists at the path; a link counts
  // when what it points to exists.
  static bool fileIsExist(const std::string& path);
  // Leaves an empty file at the path (an existing file is emptied).
  static bool createFile(const std::string& path);
  // Creates the folder with all missing parents; true when the folder is
  // there afterwards.
  static bool createDir(const std::string& path);
  // Removes the file, or the folder with its contents. False when nothing
  // was there or the removal failed.
  static bool removeFile(const std::string& path);
  // Size in bytes from the item's attributes; 0 when they cannot be read.
  // Sizes beyond the 32-bit range read as the largest 32-bit value rather
  // than wrapping to a negative number.
  static std::int32_t getFileLength(const std::string& path);
  // 1 folder, 0 any other item, -1 when the attributes cannot be read.
  static int fileisDirectoy(const std::string& path);
  // When the item was created (its birth time where the file system keeps
  // one, otherwise its last change); now when nothing can be read.
  static std::chrono::system_clock::time_point fileCreateTime(const std::string& path);
};

}  // namespace corvane
