#include "archive/ConfinedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace corvane {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens (creating when missing) the folder `name` inside `parent`. A link
// at that name fails with ELOOP, a file with ENOTDIR: both end the walk.
UniqueFd openChildFolder(int parent, const std::string& name) {
  UniqueFd child(::openat(parent, name.c_str(), kFolderFlags));
  if (child || errno != ENOENT) {
    return child;
  }
  if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
    return {};
  }
  return UniqueFd(::openat(parent, name.c_str(), kFolderFlags));
}

}  // namespace

ConfinedFolder::ConfinedFolder(const std::filesystem::path& root) {
  std::error_code ignored;
  std::filesystem::create_directories(root, ignored);
  root_.reset(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int ConfinedFolder::folder(std::span<const std::string> components) {
  if (!root_) {
    return -1;
  }
  if (components.empty()) {
    return root_.get();
  }
  if (cachedFd_ && std::ranges::equal(components, cachedPath_)) {
    return cachedFd_.get();
  }
  // Going deeper than the cached folder continues from it; anything else
  // walks down from the root again.
  size_t start = 0;
  UniqueFd current;
  if (cachedFd_ && cachedPath_.size() < components.size() &&
      std::equal(cachedPath_.begin(), cachedPath_.end(), components.begin())) {
    start = cachedPath_.size();
    current = std::move(cachedFd_);
  }
  cachedFd_.reset();
  cachedPath_.clear();
  for (const std::string& name : components.subspan(start)) {
    UniqueFd next = openChildFolder(current ? current.get() : root_.get(), name);
    if (!next) {
      return -1;
    }
    current = std::move(next);
  }
  cachedPath_.assign(components.begin(), components.end());
  cachedFd_ = std::move(current);
  return cachedFd_.get();
}

UniqueFd ConfinedFolder::createFile(int parentFd, const std::string& name) {
  // O_NONBLOCK keeps a named pipe standing at that name from blocking the
  // extraction; it changes nothing for regular files.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  UniqueFd file(::openat(parentFd, name.c_str(), kFlags, 0666));
  if (!file && errno == ELOOP) {
    // The name is a link: remove the link itself and create a real file.
    if (::unlinkat(parentFd, name.c_str(), 0) == 0) {
      file.reset(::openat(parentFd, name.c_str(), kFlags | O_EXCL, 0666));
    }
  }
  return file;
}

}  // namespace corvane
