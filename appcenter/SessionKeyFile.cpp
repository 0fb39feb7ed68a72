/*
 * Reads, replaces and deletes one small secret file, with access limited to its owner. store
 * writes a ".part" neighbour and renames it over the real name, so read finds either the old key
 * or the new one, whole.
 */
#include "appcenter/SessionKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "base/AtomicFile.h"

namespace corvane {

namespace fs = std::filesystem;

std::optional<std::string> SessionKeyFile::read() const {
  struct stat facts {};
  // A single group or other bit is enough to refuse: 0600 passes, 0640 does not.
  if (::stat(file_.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
      (facts.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return std::nullopt;
  }
  std::optional<std::string> key = base::readWholeFile(file_);
  if (!key || key->empty())
    return std::nullopt;
  return key;
}

bool SessionKeyFile::store(const std::string& key) const {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  // This also catches a folder that could not be created, whose error code is not looked at.
  if (::chmod(file_.parent_path().c_str(), S_IRWXU) != 0)
    return false;
  // The file is made 0600 before the key is written into it.
  const fs::path part = file_.string() + ".part";
  ::unlink(part.c_str());
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0)
    return false;
  bool written = true;
  std::size_t offset = 0;
  // write may take fewer bytes than asked, so it continues from the offset.
  while (offset < key.size()) {
    const ssize_t n = ::write(fd, key.data() + offset, key.size() - offset);
    if (n <= 0) {
      written = false;
      break;
    }
    offset += static_cast<std::size_t>(n);
  }
  // The call stands before `written` so that fsync and close run even after a failed write.
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(part.c_str(), file_.c_str()) != 0) {
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

void SessionKeyFile::remove() const {
  std::error_code ec;
  fs::remove(file_, ec);
}

}  // namespace corvane
