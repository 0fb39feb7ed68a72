#include "app/HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane {

std::variant<HomeLock, SetupError> HomeLock::acquire(const std::filesystem::path& home) {
  const std::filesystem::path file = home / "Library" / kLockFile;
  // Close-on-exec: a web process or helper the engine starts must not keep
  // the home locked after the engine is gone.
  const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return SetupError{"cannot lock the home folder " + home.string() + ": " + std::strerror(errno)};
  }
  int result = 0;
  do {
    result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) {
      return SetupError{"another engine is already running with the home folder " + home.string()};
    }
    return SetupError{"cannot lock the home folder " + home.string() + ": " + std::strerror(error)};
  }
  return HomeLock(descriptor);
}

HomeLock::~HomeLock() {
  release();
}

HomeLock::HomeLock(HomeLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

HomeLock& HomeLock::operator=(HomeLock&& other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

void HomeLock::release() {
  if (descriptor_ >= 0) {
    // Closing the only descriptor of the open file releases the lock.
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

}  // namespace corvane
