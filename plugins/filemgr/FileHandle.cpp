/*
 * Wraps a POSIX file descriptor that one object owns and closes. Reads take an explicit position
 * and leave the descriptor's own offset alone, while writeAll works at that offset, so a writer
 * calls seek, seekToEnd or truncate first to choose the place. Failures come back as an absent
 * value, false or -1.
 */
#include "plugins/filemgr/FileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace corvane::filemgr {

namespace {

int openFd(const std::string& path, int flags) {
  if (path.empty()) {
    return -1;
  }
  int fd;
  do {
    // Tried again when a signal interrupts the open. O_CLOEXEC keeps the descriptor out of
    // programs started by exec.
    fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::optional<FileHandle> FileHandle::openForReading(const std::string& path) {
  const int fd = openFd(path, O_RDONLY);
  if (fd < 0) {
    return std::nullopt;
  }
  return FileHandle(fd);
}

std::optional<FileHandle> FileHandle::openForWriting(const std::string& path) {
  // Without O_TRUNC the old content stays until truncate() is called.
  const int fd = openFd(path, O_WRONLY);
  if (fd < 0) {
    return std::nullopt;
  }
  return FileHandle(fd);
}

// The source is left with -1, so only one destructor closes the descriptor.
FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::int64_t FileHandle::size() const {
  struct stat info {};
  // A folder opens for reading but has no bytes to give.
  if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    return -1;
  }
  return info.st_size;
}

std::optional<std::string> FileHandle::readAt(std::int64_t position, std::int64_t count) const {
  if (position < 0) {
    return std::nullopt;
  }
  const std::int64_t total = size();
  if (total < 0) {
    return std::nullopt;
  }
  // With 100 bytes in the file, position 90 and count 50, 10 bytes are left and 10 are read. A
  // position at or past the end gives an empty string, not a failure, and so does a negative
  // count.
  const std::int64_t left = total > position ? total - position : 0;
  std::int64_t wanted = count < left ? count : left;
  if (wanted < 0) {
    wanted = 0;
  }
  std::string bytes(static_cast<size_t>(wanted), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    // pread may return fewer bytes than asked, hence the loop.
    const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    if (got == 0) {
      break;  // the file shrank since its size was read
    }
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

std::optional<std::string> FileHandle::readToEnd(std::int64_t position) const {
  const std::int64_t total = size();
  if (total < 0) {
    return std::nullopt;
  }
  return readAt(position, total > position ? total - position : 0);
}

bool FileHandle::seek(std::int64_t position) {
  return position >= 0 && ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool FileHandle::seekToEnd() {
  return ::lseek(fd_, 0, SEEK_END) >= 0;
}

bool FileHandle::truncate() {
  // ftruncate does not move the offset. Without the seek, the next write would land at the old
  // offset and leave a gap of zero bytes before it.
  return ::ftruncate(fd_, 0) == 0 && seek(0);
}

bool FileHandle::writeAll(std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    // A write may take only part of the data, so the loop goes on from there. After a failure, the
    // part already written stays in the file.
    const ssize_t wrote = ::write(fd_, data.data() + done, data.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace corvane::filemgr
