/*
 * Wraps file system calls so that callers get failure as a plain value: std::filesystem is used
 * through its error-code forms, and failed system calls become false, 0, -1 or the current time.
 * The functions share no state, and each treats an empty path as a failure.
 */
#include "plugins/filemgr/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <system_error>

namespace corvane {

namespace fs = std::filesystem;

bool File::fileIsExist(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

bool File::createFile(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  return ::close(fd) == 0;
}

bool File::createDir(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories returns false for a folder that already existed, so the outcome is tested
  // on the folder itself.
  return fs::is_directory(path, ec);
}

bool File::removeFile(const std::string& path) {
  std::error_code ec;
  // A dangling link is still an item that can be removed.
  if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) {
    return false;
  }
  // A link is removed itself; what it points to stays.
  fs::remove_all(path, ec);
  return !ec;
}

std::int32_t File::getFileLength(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || info.st_size < 0) {
    return 0;
  }
  // A file of 3,000,000,000 bytes reads as 2,147,483,647.
  if (info.st_size > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(info.st_size);
}

int File::fileisDirectoy(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    return -1;
  }
  return S_ISDIR(info.st_mode) ? 1 : 0;
}

std::chrono::system_clock::time_point File::fileCreateTime(const std::string& path) {
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  using std::chrono::system_clock;
  struct statx info {};
  if (path.empty() || ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) {
    return system_clock::now();
  }
  // Asking for the birth time does not guarantee it; stx_mask tells which fields were really
  // filled in.
  const struct statx_timestamp& stamp =
      (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      seconds(stamp.tv_sec) + nanoseconds(stamp.tv_nsec)));
}

}  // namespace corvane
